# needlevel's annotate and batch explain as a user might write them in awk,
# for script/bench to time against: the same kinds (the output of
# `needlevel kinds`), the same fields and messages; decimal values only, and
# no quoted delimiter before the NeedLevel column.
#   mawk -F, -v kinds=KINDS -f bench/needlevel.awk TABLE
#   mawk -v kinds=KINDS -v explain=1 -f bench/needlevel.awk PAIRS
BEGIN {
    while ((getline line < kinds) > 0) {
        split(line, kind, "\t")
        if (kind[1] == "index")
            continue
        # Code 45's kind is chosen by its high half, the preset class.
        key = kind[6] == "" ? kind[2] : kind[2] "/" kind[6]
        n = ++count[key]
        names[key, n] = kind[3]; lows[key, n] = kind[4]; highs[key, n] = kind[5]
    }
    if (explain) {
        needColumn = 1; levelColumn = 2
    }
}

!explain && FNR == 1 {
    for (i = 1; i <= NF; i++) {
        if ($i == "Need") needColumn = i
        if ($i == "NeedLevel") levelColumn = i
    }
    print $0 FS "NeedKind" FS "NeedLow" FS "NeedHigh"
    next
}

{
    need = $needColumn; level = $levelColumn
    if (level !~ /^[0-9]+$/) {
        fail("'" level "' is not a valid integer value")
        next
    }
    low = level % 65536; high = int(level / 65536)
    key = need in count ? need : need "/" high
    if (!(key in count)) {
        fail("no requirement kind has Need " need " with NeedLevel " level)
        next
    }
    if (explain) {
        out = names[key, 1] "\t" lows[key, 1] "=" low "\t" highs[key, 1] "=" high
        for (n = 2; n <= count[key]; n++)
            out = out "\t" names[key, n] "\t" lows[key, n] "=" low "\t" highs[key, n] "=" high
        print out
        next
    }
    kindField = names[key, 1]; lowField = lows[key, 1] "=" low; highField = highs[key, 1] "=" high
    for (n = 2; n <= count[key]; n++) {
        kindField = kindField "\t" names[key, n]
        lowField = lowField "\t" lows[key, n] "=" low
        highField = highField "\t" highs[key, n] "=" high
    }
    print $0 FS quoted(kindField) FS quoted(lowField) FS quoted(highField)
}

# Code 81's two kinds are joined by a tab, which a TSV field must quote.
function quoted(field) {
    return index(field, FS) ? "\"" field "\"" : field
}

function fail(message) {
    print (explain ? "line " : FILENAME ":") FNR ": " message > "/dev/stderr"
    print explain ? "" : $0 FS FS FS
}
