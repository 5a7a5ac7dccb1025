// A CSV question bank, as `izpit-content import --format csv` reads it: see bank_fuzz.h.
#define IZPIT_BANK_FORMAT Csv
#include "bank_fuzz.h"
