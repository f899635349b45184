# The eleven association measures of rows "f f1 f2 N" as the statistics module defines them
# (span S given with -v S=...), each printed with "%.4f"; -999999 where a measure is undefined.
function log2(x) { return log(x) / log(2) }
function term(o, e) { return o > 0 ? o * log(o / e) : 0 }
{
    f = $1; f1 = $2; f2 = $3; n = $4
    none = -999999
    if (f < 0 || f1 <= 0 || f2 <= 0 || n <= 0 || f1 > n || f2 > n) {
        for (k = 0; k < 11; k++) m[k] = none
    } else {
        r1 = f1 * S; e11 = r1 * f2 / n; r2 = n - r1; c2 = n - f2
        m[0] = 2 * f / (f1 + f2)
        m[1] = f > 0 ? log2(f / e11) : none
        m[2] = f > 0 ? log2(f * f * f / e11) : none
        m[3] = (f - e11) / sqrt(e11)
        o12 = r1 - f; o21 = f2 - f; o22 = n - r1 - f2 + f
        if (o12 < 0 || o21 < 0 || o22 < 0)
            m[4] = none
        else
            m[4] = 2 * (term(f, e11) + term(o12, r1 * c2 / n) + term(o21, r2 * f2 / n) + \
                        term(o22, r2 * c2 / n))
        m[5] = f > 0 ? (f - e11) / sqrt(f) : none
        if (r2 <= 0 || o21 < 0)
            m[6] = none
        else
            m[6] = log2(((f > 0 ? f : 0.5) / r1) / ((o21 > 0 ? o21 : 0.5) / r2))
        m[7] = f / f1
        m[8] = f / f2
        m[9] = f1 < n ? f / f1 - (f2 - f) / (n - f1) : none
        m[10] = f2 < n ? f / f2 - (f1 - f) / (n - f2) : none
    }
    line = f "\t" f1 "\t" f2 "\t" n
    for (k = 0; k < 11; k++) line = line "\t" sprintf("%.4f", m[k])
    print line
}
