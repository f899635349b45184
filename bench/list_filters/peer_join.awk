# The lemma join of list_filters_bench in awk: lemma lines "head -> form,form" (first file),
# then the list "word<TAB>frequency". A form counts once, under the first head naming it; a
# head that is not in the list (or was joined away as a form) becomes a new head.
FNR == NR {
    split($0, part, " -> ")
    nf = split(part[2], forms, ",")
    for (i = 1; i <= nf; i++) {
        nv++
        vhead[nv] = part[1]
        vform[nv] = forms[i]
    }
    next
}
{
    split($0, cell, "\t")
    inlist[cell[1]] = 1
}
END {
    for (v = 1; v <= nv; v++) {
        f = vform[v]
        if (!(f in inlist) || (f in claimed))
            continue
        claimed[f] = 1
        found++
        h = vhead[v]
        if ((h in inlist) && !(h in gone)) {
            gone[f] = 1
            joined++
        } else if (!(h in newhead)) {
            newhead[h] = 1
            heads++
        }
    }
    printf "forms found %d, joined %d, new heads %d\n", found, found, heads
}
