/* A stand-in for the player's executable: a real 32-bit Windows program of our
 * own, so the patch tool can be tried on a folder that looks like the player's.
 * It decodes a Korean subtitle line with code page 949 and shows the line and
 * the name of the code page it decoded with; after a press of "Japanese (932)"
 * the same program decodes with 932.
 *
 * The code page numbers reach the calls below as x86 pushes of a 32-bit
 * immediate (68 B5 03 00 00 is push 949, 68 A4 03 00 00 is push 932): the
 * build asks the compiler to push arguments instead of storing them.
 *
 * What the built Tav.exe holds, and what a press changes:
 *   push 949: 3 in code (IsValidCodePage, GetCPInfoExW, MultiByteToWideChar)
 *             + 2 in data (one right behind a stray 0x68)           = 5
 *   push 932: 1 in code (the fallback) + 1 in data                  = 2
 *   near misses, never changed: 68 B5 03 00 01 and 68 B5 04 00 00 in data.
 * So "Japanese (932)" changes 5 places; pressed afterwards, "Korean (949)"
 * changes 7 (the 5 and the 2 pushes of 932 that were there from the start).
 */
#include <windows.h>

/* A settings table as a player may keep in its data, with near misses; kept
 * in the file even where the compiler folds its sum. */
__attribute__((used)) static const unsigned char kCodePageTable[] = {
    0x68, 0xB5, 0x03, 0x00, 0x00,       /* push 949 */
    0x68, 0x68, 0xB5, 0x03, 0x00, 0x00, /* a stray 0x68, then push 949 */
    0x68, 0xA4, 0x03, 0x00, 0x00,       /* push 932 */
    0x68, 0xB5, 0x03, 0x00, 0x01,       /* not a push of 949: last byte */
    0x68, 0xB5, 0x04, 0x00, 0x00,       /* not a push of 949: 0x4B5 */
};

/* "안녕하세요" in code page 949. */
static const char kSubtitle[] = "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4";

static unsigned TableSum(void) {
  unsigned sum = 0;
  for (unsigned i = 0; i < sizeof kCodePageTable; ++i) sum += kCodePageTable[i];
  return sum;
}

void Start(void) {
  CPINFOEXW info;
  WCHAR line[64];
  WCHAR text[400];

  if (IsValidCodePage(949)) {
    GetCPInfoExW(949, 0, &info);
    MultiByteToWideChar(949, 0, kSubtitle, -1, line, 64);
  } else {
    GetCPInfoExW(932, 0, &info);
    line[0] = 0;
  }
  wsprintfW(text, L"Subtitle: %s\nCode page: %s\nTable: %u", line, info.CodePageName,
            TableSum());
  MessageBoxW(NULL, text, L"Tav sample player", MB_OK);
  ExitProcess(0);
}
