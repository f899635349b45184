/*
 * Maps Windows locale identifiers to ICU locale ids and code pages, and ids back to identifiers,
 * from one constant table. Lookups by LCID go through FindLocale, a binary search, so the rows
 * must stay in ascending LCID order; a row put in the wrong place can make itself or others
 * impossible to find, without any error. The way back, LCIDOfIcuLocale, compares ids row by row,
 * because the table is not sorted by them. Nothing is built or changed at run time, so the
 * functions need no setup and no order of calls.
 */
#include "platform/text/locales.h"

#include <algorithm>

namespace lx::text {
namespace {

// Locales that ICU knows an LCID for, with the code page of their script (Windows' default
// ANSI code page of the locale; 0 where the script has none).
// clang-format off
constexpr LocaleRow kLocales[] = {
    {0x0001, "ar", 1256}, {0x0002, "bg", 1251}, {0x0003, "ca", 1252},
    {0x0004, "zh_Hans", 936}, {0x0005, "cs", 1250}, {0x0006, "da", 1252},
    {0x0007, "de", 1252}, {0x0008, "el", 1253}, {0x0009, "en", 1252},
    {0x000A, "es", 1252}, {0x000B, "fi", 1252}, {0x000C, "fr", 1252},
    {0x000D, "he", 1255}, {0x000E, "hu", 1250}, {0x000F, "is", 1252},
    {0x0010, "it", 1252}, {0x0011, "ja", 932}, {0x0012, "ko", 949},
    {0x0013, "nl", 1252}, {0x0014, "no", 1252}, {0x0015, "pl", 1250},
    {0x0016, "pt", 1252}, {0x0017, "rm", 1252}, {0x0018, "ro", 1250},
    {0x0019, "ru", 1251}, {0x001A, "hr", 1250}, {0x001B, "sk", 1250},
    {0x001C, "sq", 1250}, {0x001D, "sv", 1252}, {0x001E, "th", 874},
    {0x001F, "tr", 1254}, {0x0020, "ur", 1256}, {0x0021, "id", 1252},
    {0x0022, "uk", 1251}, {0x0023, "be", 1251}, {0x0024, "sl", 1250},
    {0x0025, "et", 1257}, {0x0026, "lv", 1257}, {0x0027, "lt", 1257},
    {0x0028, "tg", 1251}, {0x0029, "fa", 1256}, {0x002A, "vi", 1258},
    {0x002B, "hy", 0}, {0x002C, "az", 1254}, {0x002D, "eu", 1252},
    {0x002E, "hsb", 1252}, {0x002F, "mk", 1251}, {0x0034, "xh", 1252},
    {0x0035, "zu", 1252}, {0x0036, "af", 1252}, {0x0037, "ka", 0},
    {0x0038, "fo", 1252}, {0x0039, "hi", 0}, {0x003A, "mt", 0},
    {0x003B, "se", 1252}, {0x003C, "ga", 1252}, {0x003D, "yi", 1255},
    {0x003E, "ms", 1252}, {0x003F, "kk", 1251}, {0x0040, "ky", 1251},
    {0x0041, "sw", 1252}, {0x0042, "tk", 1250}, {0x0043, "uz", 1254},
    {0x0044, "tt", 1251}, {0x0045, "bn", 0}, {0x0046, "pa", 0},
    {0x0047, "gu", 0}, {0x0048, "or", 0}, {0x0049, "ta", 0},
    {0x004A, "te", 0}, {0x004B, "kn", 0}, {0x004C, "ml", 0},
    {0x004D, "as", 0}, {0x004E, "mr", 0}, {0x004F, "sa", 0},
    {0x0050, "mn", 1251}, {0x0051, "bo", 0}, {0x0052, "cy", 1252},
    {0x0053, "km", 0}, {0x0054, "lo", 0}, {0x0055, "my", 0},
    {0x0056, "gl", 1252}, {0x0057, "kok", 0}, {0x0058, "mni", 0},
    {0x0059, "sd", 0}, {0x005B, "si", 0}, {0x005C, "chr", 0},
    {0x005E, "am", 0}, {0x005F, "tzm", 0}, {0x0060, "ks", 0},
    {0x0061, "ne", 0}, {0x0062, "fy", 1252}, {0x0063, "ps", 0},
    {0x0064, "fil", 1252}, {0x0067, "ff", 1252}, {0x0068, "ha", 1252},
    {0x006A, "yo", 1252}, {0x006B, "qu", 1252}, {0x006E, "lb", 1252},
    {0x006F, "kl", 1252}, {0x0070, "ig", 1252}, {0x0072, "om", 1252},
    {0x0073, "ti", 0}, {0x0075, "haw", 1252}, {0x0077, "so", 1252},
    {0x0078, "ii", 0}, {0x007E, "br", 1252}, {0x0080, "ug", 1256},
    {0x0081, "mi", 1252}, {0x0084, "gsw", 1252}, {0x0085, "sah", 1251},
    {0x0087, "rw", 1252}, {0x0088, "wo", 1252}, {0x0091, "gd", 1252},
    {0x0092, "ckb", 1256}, {0x0401, "ar_SA", 1256}, {0x0402, "bg_BG", 1251},
    {0x0403, "ca_ES", 1252}, {0x0404, "zh_Hant_TW", 950}, {0x0405, "cs_CZ", 1250},
    {0x0406, "da_DK", 1252}, {0x0407, "de_DE", 1252}, {0x0408, "el_GR", 1253},
    {0x0409, "en_US", 1252}, {0x040B, "fi_FI", 1252}, {0x040C, "fr_FR", 1252},
    {0x040D, "he_IL", 1255}, {0x040E, "hu_HU", 1250}, {0x040F, "is_IS", 1252},
    {0x0410, "it_IT", 1252}, {0x0411, "ja_JP", 932}, {0x0412, "ko_KR", 949},
    {0x0413, "nl_NL", 1252}, {0x0414, "nb_NO", 1252}, {0x0415, "pl_PL", 1250},
    {0x0416, "pt_BR", 1252}, {0x0417, "rm_CH", 1252}, {0x0418, "ro_RO", 1250},
    {0x0419, "ru_RU", 1251}, {0x041A, "hr_HR", 1250}, {0x041B, "sk_SK", 1250},
    {0x041C, "sq_AL", 1250}, {0x041D, "sv_SE", 1252}, {0x041E, "th_TH", 874},
    {0x041F, "tr_TR", 1254}, {0x0420, "ur_PK", 1256}, {0x0421, "id_ID", 1252},
    {0x0422, "uk_UA", 1251}, {0x0423, "be_BY", 1251}, {0x0424, "sl_SI", 1250},
    {0x0425, "et_EE", 1257}, {0x0426, "lv_LV", 1257}, {0x0427, "lt_LT", 1257},
    {0x0429, "fa_IR", 1256}, {0x042A, "vi_VN", 1258}, {0x042B, "hy_AM", 0},
    {0x042C, "az_Latn_AZ", 1254}, {0x042D, "eu_ES", 1252}, {0x042E, "hsb_DE", 1252},
    {0x042F, "mk_MK", 1251}, {0x0434, "xh_ZA", 1252}, {0x0435, "zu_ZA", 1252},
    {0x0436, "af_ZA", 1252}, {0x0437, "ka_GE", 0}, {0x0438, "fo_FO", 1252},
    {0x0439, "hi_IN", 0}, {0x043A, "mt_MT", 0}, {0x043B, "se_NO", 1252},
    {0x043D, "yi_001", 1255}, {0x043E, "ms_MY", 1252}, {0x043F, "kk_KZ", 1251},
    {0x0440, "ky_KG", 1251}, {0x0441, "sw_KE", 1252}, {0x0442, "tk_TM", 1250},
    {0x0443, "uz_Latn_UZ", 1254}, {0x0444, "tt_RU", 1251}, {0x0445, "bn_IN", 0},
    {0x0447, "gu_IN", 0}, {0x0448, "or_IN", 0}, {0x0449, "ta_IN", 0},
    {0x044A, "te_IN", 0}, {0x044B, "kn_IN", 0}, {0x044C, "ml_IN", 0},
    {0x044D, "as_IN", 0}, {0x044E, "mr_IN", 0}, {0x044F, "sa_IN", 0},
    {0x0450, "mn_MN", 1251}, {0x0451, "bo_CN", 0}, {0x0452, "cy_GB", 1252},
    {0x0453, "km_KH", 0}, {0x0454, "lo_LA", 0}, {0x0455, "my_MM", 0},
    {0x0456, "gl_ES", 1252}, {0x0457, "kok_IN", 0}, {0x0459, "sd_Deva_IN", 0},
    {0x045B, "si_LK", 0}, {0x045C, "chr_Cher_US", 0}, {0x045E, "am_ET", 0},
    {0x0460, "ks_Arab_IN", 0}, {0x0461, "ne_NP", 0}, {0x0462, "fy_NL", 1252},
    {0x0463, "ps_AF", 0}, {0x0464, "fil_PH", 1252}, {0x046A, "yo_NG", 1252},
    {0x046B, "qu_BO", 1252}, {0x046E, "lb_LU", 1252}, {0x046F, "kl_GL", 1252},
    {0x0470, "ig_NG", 1252}, {0x0472, "om_ET", 1252}, {0x0473, "ti_ET", 0},
    {0x0475, "haw_US", 1252}, {0x0477, "so_SO", 1252}, {0x0478, "ii_CN", 0},
    {0x047E, "br_FR", 1252}, {0x0480, "ug_CN", 1256}, {0x0481, "mi_NZ", 1252},
    {0x0484, "gsw_FR", 1252}, {0x0485, "sah_RU", 1251}, {0x0487, "rw_RW", 1252},
    {0x0488, "wo_SN", 1252}, {0x048C, "fa_AF", 1256}, {0x0491, "gd_GB", 1252},
    {0x0801, "ar_IQ", 1256}, {0x0804, "zh_CN", 936}, {0x0807, "de_CH", 1252},
    {0x0809, "en_GB", 1252}, {0x080A, "es_MX", 1252}, {0x080C, "fr_BE", 1252},
    {0x0810, "it_CH", 1252}, {0x0812, "ko_KP", 949}, {0x0813, "nl_BE", 1252},
    {0x0814, "nn_NO", 1252}, {0x0816, "pt_PT", 1252}, {0x0818, "ro_MD", 1250},
    {0x0819, "ru_MD", 1251}, {0x081D, "sv_FI", 1252}, {0x0820, "ur_IN", 1256},
    {0x082C, "az_Cyrl_AZ", 1251}, {0x082E, "dsb_DE", 1252}, {0x083B, "se_SE", 1252},
    {0x083C, "ga_IE", 1252}, {0x083E, "ms_BN", 1252}, {0x0843, "uz_Cyrl_UZ", 1251},
    {0x0845, "bn_BD", 0}, {0x0846, "pa_Arab_PK", 1256}, {0x0849, "ta_LK", 0},
    {0x0859, "sd_Arab_PK", 1256}, {0x0860, "ks_Deva_IN", 0}, {0x0861, "ne_IN", 0},
    {0x0867, "ff_Latn_SN", 1252}, {0x086B, "qu_EC", 1252}, {0x0873, "ti_ER", 0},
    {0x0C01, "ar_EG", 1256}, {0x0C04, "zh_Hant_HK", 950}, {0x0C07, "de_AT", 1252},
    {0x0C09, "en_AU", 1252}, {0x0C0A, "es_ES", 1252}, {0x0C0C, "fr_CA", 1252},
    {0x0C3B, "se_FI", 1252}, {0x0C51, "dz_BT", 0}, {0x0C6B, "qu_PE", 1252},
    {0x1001, "ar_LY", 1256}, {0x1004, "zh_Hans_SG", 936}, {0x1007, "de_LU", 1252},
    {0x1009, "en_CA", 1252}, {0x100A, "es_GT", 1252}, {0x100C, "fr_CH", 1252},
    {0x101A, "hr_BA", 1250}, {0x1401, "ar_DZ", 1256}, {0x1404, "zh_Hant_MO", 950},
    {0x1407, "de_LI", 1252}, {0x1409, "en_NZ", 1252}, {0x140A, "es_CR", 1252},
    {0x140C, "fr_LU", 1252}, {0x141A, "bs_Latn_BA", 1250}, {0x1801, "ar_MA", 1256},
    {0x1809, "en_IE", 1252}, {0x180A, "es_PA", 1252}, {0x180C, "fr_MC", 1252},
    {0x181A, "sr_Latn_BA", 1250}, {0x1C01, "ar_TN", 1256}, {0x1C09, "en_ZA", 1252},
    {0x1C0A, "es_DO", 1252}, {0x1C1A, "sr_Cyrl_BA", 1251}, {0x2001, "ar_OM", 1256},
    {0x2009, "en_JM", 1252}, {0x200A, "es_VE", 1252}, {0x200C, "fr_RE", 1252},
    {0x201A, "bs_Cyrl_BA", 1251}, {0x2401, "ar_YE", 1256}, {0x2409, "en_029", 1252},
    {0x240A, "es_CO", 1252}, {0x240C, "fr_CD", 1252}, {0x241A, "sr_Latn_RS", 1250},
    {0x243B, "smn_FI", 1252}, {0x2801, "ar_SY", 1256}, {0x2809, "en_BZ", 1252},
    {0x280A, "es_PE", 1252}, {0x280C, "fr_SN", 1252}, {0x281A, "sr_Cyrl_RS", 1251},
    {0x2C01, "ar_JO", 1256}, {0x2C09, "en_TT", 1252}, {0x2C0A, "es_AR", 1252},
    {0x2C0C, "fr_CM", 1252}, {0x2C1A, "sr_Latn_ME", 1250}, {0x3001, "ar_LB", 1256},
    {0x3009, "en_ZW", 1252}, {0x300A, "es_EC", 1252}, {0x300C, "fr_CI", 1252},
    {0x301A, "sr_Cyrl_ME", 1251}, {0x3401, "ar_KW", 1256}, {0x3409, "en_PH", 1252},
    {0x340A, "es_CL", 1252}, {0x340C, "fr_ML", 1252}, {0x3801, "ar_AE", 1256},
    {0x380A, "es_UY", 1252}, {0x380C, "fr_MA", 1252}, {0x3C01, "ar_BH", 1256},
    {0x3C09, "en_HK", 1252}, {0x3C0A, "es_PY", 1252}, {0x3C0C, "fr_HT", 1252},
    {0x4001, "ar_QA", 1256}, {0x4009, "en_IN", 1252}, {0x400A, "es_BO", 1252},
    {0x4409, "en_MY", 1252}, {0x440A, "es_SV", 1252}, {0x4809, "en_SG", 1252},
    {0x480A, "es_HN", 1252}, {0x4C0A, "es_NI", 1252}, {0x500A, "es_PR", 1252},
    {0x540A, "es_US", 1252}, {0x580A, "es_419", 1252}, {0x5C0A, "es_CU", 1252},
    {0x641A, "bs_Cyrl", 1251}, {0x681A, "bs_Latn", 1250}, {0x6C1A, "sr_Cyrl", 1251},
    {0x701A, "sr_Latn", 1250}, {0x703B, "smn", 1252}, {0x742C, "az_Cyrl", 1251},
    {0x7804, "zh", 936}, {0x7814, "nn", 1252}, {0x781A, "bs", 1250},
    {0x782C, "az_Latn", 1254}, {0x7843, "uz_Cyrl", 1251}, {0x7C04, "zh_Hant", 950},
    {0x7C14, "nb", 1252}, {0x7C1A, "sr", 1250}, {0x7C2E, "dsb", 1252},
    {0x7C43, "uz_Latn", 1254}, {0x7C59, "sd_Arab", 1256}, {0x7C67, "ff_Latn", 1252},
};
// clang-format on

} // namespace

// The span points straight at the constant table and takes its length from the array, so a new row
// shows up here without a count to update. The rows stay valid until the program ends.
std::span<const LocaleRow> LocaleTable()
{
    return kLocales;
}

// Only an exact identifier matches. There is no step from a regional LCID to that of its language,
// so 0x040A gives null although 0x000A (es) has a row. The pointer leads into the constant table:
// callers may keep it and must not free it.
const LocaleRow *FindLocale(std::uint32_t lcid)
{
    // lower_bound stops at the first row whose LCID is not below the wanted one. The lambda
    // compares a row with a plain number, so no LocaleRow has to be made up for the search.
    const auto *it =
        std::lower_bound(std::begin(kLocales), std::end(kLocales), lcid,
                         [](const LocaleRow &r, std::uint32_t v) { return r.lcid < v; });
    // The search may stop at a larger LCID or at no row. For 0x040A it stops at 0x040B (fi_FI),
    // which the comparison rejects; for a value above 0x7C67 it stops at the end, which must be
    // tested first because there is no row to read there.
    return it != std::end(kLocales) && it->lcid == lcid ? it : nullptr;
}

QString IcuLocaleOfLCID(std::uint32_t lcid)
{
    const LocaleRow *row = FindLocale(lcid);
    // The ids in the table are plain ASCII, so reading them as Latin-1 loses nothing. A missing
    // row becomes a null QString, for which isEmpty is true.
    return row ? QString::fromLatin1(row->icuLocale) : QString();
}

// Makes up to two passes over the table, first for the whole id, then for the part before its
// first separator. de-CH becomes de_CH and gives 0x0807 in the first pass; de_XX has no row, so
// the second pass looks for de and gives 0x0007. The result can thus name a broader locale than
// was asked for, and IcuLocaleOfLCID need not return the id that went in.
std::uint32_t LCIDOfIcuLocale(const QString &icuLocale)
{
    // The rows spell their ids with underscores, so hyphens are replaced before comparing. Case is
    // left as it is and counts: de-ch misses de_CH and ends at the row of de, while DE-CH finds
    // nothing and gives 0.
    const QByteArray id = icuLocale.toLatin1().replace('-', '_');
    for (const LocaleRow &r : kLocales)
        if (id == r.icuLocale)
            return r.lcid;
    // The cut is at the first underscore, so a script goes together with the region: sr_Latn_XX
    // falls back to sr, 0x7C1A, and not to sr_Latn. An id without an underscore is taken whole,
    // and the second pass then finds nothing new.
    const QByteArray language = id.left(id.indexOf('_') < 0 ? id.size() : id.indexOf('_'));
    for (const LocaleRow &r : kLocales)
        if (language == r.icuLocale)
            return r.lcid;
    // No row has LCID 0, so 0 cannot be mistaken for a locale. Handed on to LCIDToCodePage, it
    // gives the fallback page.
    return 0;
}

// The fallback serves two cases, an LCID without a row and a row whose page is 0. 0x0419 (ru_RU)
// gives 1251 whatever the fallback is; 0x0439 (hi_IN) has page 0 and gives the fallback, 1252 by
// default.
int LCIDToCodePage(std::uint32_t lcid, int fallbackCodePage)
{
    const LocaleRow *row = FindLocale(lcid);
    // The row is tested before its page is read. A 0 from the table is not passed on, so the
    // result is 0 only when the caller gives 0 as the fallback.
    return row && row->codePage != 0 ? row->codePage : fallbackCodePage;
}

} // namespace lx::text
