#pragma once
// Whether a PDF file came out whole: its writer finished it (it ends in
// %%EOF after the offset of its cross-reference table) and no bytes went
// missing on the way to the disk (every object sits where the table says).
// A writer that ignores failed writes, as on a disk that fills, leaves a
// file that fails one or the other.
#include <string>

namespace platform {

// False for a missing or unreadable file, one that is not a PDF, or one
// whose table is missing, cut or points beside its objects. Only classic
// cross-reference tables are followed (what Qt's PDF engine writes); a
// file that uses cross-reference streams counts as not whole.
bool IsCompletePdf(const std::string& path);

}  // namespace platform
