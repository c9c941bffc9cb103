#include "archive_openers.h"
