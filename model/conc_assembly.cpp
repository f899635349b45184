#include "model/conc_assembly.h"

std::int32_t TConcAssembly::CopyKindsAndText(const std::uint16_t *, std::uint16_t *, const void *,
                                             void *, std::int32_t count, bool)
{
    return count;
}

void TConcAssembly::HideUntaggedTagText(std::int32_t, void *, std::uint16_t *, std::uint16_t,
                                        char16_t, std::int32_t, std::int32_t, bool)
{
}

std::int32_t TConcAssembly::CompactLineText(std::int32_t, std::int32_t, void *, void *,
                                            std::int32_t *, const std::uint16_t *,
                                            const std::uint16_t *, std::uint16_t *, std::int32_t,
                                            bool)
{
    return -1;
}

std::int32_t TConcAssembly::ScanWordBack(const std::uint16_t *, std::int32_t *, std::int32_t *)
{
    return 0;
}

std::int32_t TConcAssembly::ScanWordForward(const std::uint16_t *, std::int32_t *, std::int32_t *)
{
    return 0;
}

std::int32_t TConcAssembly::ScanGapBack(const std::uint16_t *, std::int32_t *, std::int32_t *)
{
    return 0;
}

std::int32_t TConcAssembly::ScanGapForward(const std::uint16_t *, std::int32_t *, std::int32_t *)
{
    return 0;
}

std::int32_t TConcAssembly::MarkLevel(std::uint16_t)
{
    return 0;
}
