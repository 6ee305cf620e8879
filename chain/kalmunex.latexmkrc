# latexmk rules for documents that write an entry file for kalmunex: when
# LaTeX has written a changed NAME.mvt, kalmunex sorts it into NAME.phy and
# makeindex builds NAME.ind from its \indexentry lines.  Load it from your
# latexmkrc, with the path where it was installed:
#
#   $kalmunex_options = '-K -u';   # optional: -K, -u
#   do '/usr/local/share/kalmunex/kalmunex.latexmkrc' or die "kalmunex rules: $!$@";
#
# $kalmunex holds the command that runs kalmunex, $makeindex latexmk's own
# makeindex command (its %O, %S, %D and %B are filled in here).  latexmk -c
# and -C remove the .phy, .ind and .ilg files that these rules make.

our $kalmunex = 'kalmunex' unless defined $kalmunex;
our $kalmunex_options = '' unless defined $kalmunex_options;

add_cus_dep('mvt', 'phy', 0, 'kalmunex_mvt_to_phy');
sub kalmunex_mvt_to_phy {
    my ($base) = @_;
    my @command = (split(' ', $kalmunex), split(' ', $kalmunex_options), "$base.mvt", "$base.phy");
    return system(@command);
}

add_cus_dep('mvt', 'ind', 0, 'kalmunex_mvt_to_ind');
sub kalmunex_mvt_to_ind {
    my ($base) = @_;
    # Only the \indexentry lines go to makeindex, on its standard input, so
    # that its transcript shows real problems only.
    my $command = $makeindex;
    $command =~ s/%O//g;
    $command =~ s/%S//g;
    $command =~ s/%D/'$base.ind'/g;
    $command =~ s/%B/'$base'/g;
    $command .= " -t '$base.ilg'";
    open(my $source, '<', "$base.mvt") or return 1;
    open(my $index, '|-', $command) or return 1;
    while (my $line = <$source>) {
        print $index $line if $line =~ /^\\indexentry/;
    }
    close($source);
    close($index);
    return $? >> 8;
}

push @generated_exts, 'phy', 'ind', 'ilg';
1;
