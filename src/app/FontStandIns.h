#pragma once

// Where the Windows faces the windows name (宋体, 新宋体, MS Sans Serif) are missing, similar installed faces
// stand in at the same pixel height. Process-wide: the program's entry (and anything else that shows the
// windows) calls it once, before the first window.
void registerFontStandIns();
