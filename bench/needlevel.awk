# needlevel's annotate and batch explain as a user might write them in awk,
# for script/bench to time against: the same kinds (the output of
# `needlevel kinds`), the same fields, messages and summary; decimal values
# only, and no quoted delimiter before the NeedLevel column.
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
        codes[kind[2]] = 1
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
    print $0 FS "NeedKind" FS "NeedLowMeaning" FS "NeedLow" FS "NeedHighMeaning" FS "NeedHigh" FS "NeedLevelRead"
    next
}

{
    need = $needColumn; level = $levelColumn
    if (need !~ /^[0-9]+$/) {
        fail((explain ? "" : "Need: ") "'" need "' is not a valid integer value")
        next
    }
    if (level !~ /^[0-9]+$/) {
        fail((explain ? "" : "NeedLevel: ") "'" level "' is not a valid integer value")
        next
    }
    low = level % 65536; high = int(level / 65536)
    key = need in count ? need : need "/" high
    if (!(key in count)) {
        if (!explain && !(need in codes)) {
            others++
            print $0 FS FS FS FS FS FS level
            next
        }
        fail("no requirement kind has Need " need " with NeedLevel " level, level)
        next
    }
    if (explain) {
        out = names[key, 1] "\t" lows[key, 1] "=" low "\t" highs[key, 1] "=" high
        for (n = 2; n <= count[key]; n++)
            out = out "\t" names[key, n] "\t" lows[key, n] "=" low "\t" highs[key, n] "=" high
        print out
        next
    }
    # Code 81's two kinds share one record: their names and captions are joined.
    kindField = names[key, 1]; lowField = lows[key, 1]; highField = highs[key, 1]
    for (n = 2; n <= count[key]; n++) {
        kindField = kindField " / " names[key, n]
        lowField = lowField " / " lows[key, n]
        highField = highField " / " highs[key, n]
    }
    annotated++
    print $0 FS kindField FS lowField FS low FS highField FS high FS level
}

END {
    if (!explain)
        printf "%s: records read: %d, annotated: %d, with other codes: %d, findings: %d\n",
            FILENAME, FNR - 1, annotated, others, findings > "/dev/stderr"
}

function fail(message, read) {
    findings++
    print (explain ? "line " : FILENAME ":") FNR ": " message > "/dev/stderr"
    print explain ? "" : $0 FS FS FS FS FS FS read
}
