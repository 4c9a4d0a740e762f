// SPDX-License-Identifier: MIT
#pragma once
// Marks a message text kept in a variable or table, so that xgettext finds it; the lookup in
// the catalogue happens where the text is used.

#define N_(text) text
