#pragma once

// Warnings of the clinic administration (accounts, catalogue, sign-up) go to
// the program's category lcAdmin. Never a password, hash or cipher text.
#include "data/log/log_categories.h"
