// A GIFT question bank, as `izpit-content import --format gift` reads it: see bank_fuzz.h.
#define IZPIT_BANK_FORMAT Gift
#include "bank_fuzz.h"
