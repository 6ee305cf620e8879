# latexmk rules for documents that use MORVENT: kalmunex sorts NAME.mvt into
# NAME.phy, and makeindex builds NAME.ind from the same NAME.mvt, whenever
# LaTeX has written a changed NAME.mvt.  Load it from your latexmkrc:
#
#   do '/usr/local/share/kalmunex/kalmunex.latexmkrc';
#
# Set $kalmunex_options = '-K'; before that line to replace repeated authors.

our $kalmunex = 'kalmunex' unless defined $kalmunex;
our $kalmunex_options = '' unless defined $kalmunex_options;

add_cus_dep('mvt', 'phy', 0, 'kalmunex_mvt_to_phy');
sub kalmunex_mvt_to_phy {
    my @options = grep { length } split(' ', $kalmunex_options);
    return system($kalmunex, @options, "$_[0].mvt", "$_[0].phy");
}

add_cus_dep('mvt', 'ind', 0, 'kalmunex_mvt_to_ind');
sub kalmunex_mvt_to_ind {
    return system('makeindex', "$_[0].mvt");
}
