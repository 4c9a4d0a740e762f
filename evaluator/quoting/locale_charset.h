// SPDX-License-Identifier: MIT
#pragma once
// The locale's character set, canonicalised through charset.alias, and its quotation marks.

namespace evaluator {

// Never null; owned elsewhere; "ASCII" when the system gives no name.
const char* locale_charset_name();

// The opening mark when message_id begins with a grave accent, else the closing mark.
const char* locale_quote_mark(const char* message_id);

}  // namespace evaluator
