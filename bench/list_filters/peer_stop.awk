# The stop pass of list_filters_bench in awk: stop words (first file; "*" frees an end), then
# the list "word<TAB>frequency". Each entry counts once: types, tokens (at least 1 each) and
# the sum of the word lengths (up to 50).
FNR == NR {
    w = $0
    lead = substr(w, 1, 1) == "*"
    trail = substr(w, length(w), 1) == "*"
    if (!lead && !trail) {
        whole[w] = 1
        next
    }
    if (lead) w = substr(w, 2)
    if (trail && length(w) > 0) w = substr(w, 1, length(w) - 1)
    if (w == "") next
    np++
    pat[np] = w
    plead[np] = lead
    ptrail[np] = trail
    next
}
{
    split($0, cell, "\t")
    w = cell[1]
    hit = (w in whole)
    for (p = 1; !hit && p <= np; p++) {
        s = pat[p]
        if (plead[p] && ptrail[p])
            hit = index(w, s) > 0
        else if (plead[p])
            hit = length(w) >= length(s) && substr(w, length(w) - length(s) + 1) == s
        else
            hit = substr(w, 1, length(s)) == s
    }
    if (!hit) { left++; next }
    types++
    tokens += cell[2] > 0 ? cell[2] : 1
    lengths += length(w) > 50 ? 50 : length(w)
}
END { printf "types %d, tokens %d, length sum %d, left %d\n", types, tokens, lengths, left }
