/*
 * A Windows program whose entry point returns 0 without showing anything.
 */
#include <vcl.h>

int WINAPI _tWinMain(HINSTANCE, HINSTANCE, LPTSTR, int)
{
  return 0;
}
