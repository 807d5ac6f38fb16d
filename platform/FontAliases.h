#pragma once
// Faces that the suite's windows and callers name but that a Linux desktop
// does not have (a Chinese UI face, a Windows serif face) are mapped to
// installed faces with fontconfig aliases, so that text keeps its script and
// style: the Chinese UI face to a CJK sans face, the serif face to a serif.
namespace platform {

// Adds the aliases to the process's fontconfig configuration once; later
// calls do nothing. Call before a QFont names one of the faces.
void InstallFontAliases();

}  // namespace platform
