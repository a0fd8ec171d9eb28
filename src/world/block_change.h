#pragma once
// The world's block-change record lives with the chunk handler that fills it from messages.

#include "network/block_change.h"
