#include "records_openers.h"
