// Check only, never used by a real build: macOS's <xlocale.h> declares the
// calls that take a locale (strtof_l, newlocale...); glibc declares them in
// <locale.h> and <stdlib.h>.
#pragma once
#include <locale.h>
#include <stdlib.h>
