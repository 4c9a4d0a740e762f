// SPDX-License-Identifier: MIT
#pragma once
// A format message's translation, used only where it reads the arguments the message passes.

namespace evaluator {

// The catalogue's translation of the format `message`, or `message` itself when the two differ
// in their directives: in what or how many arguments they read, in what order, or by a %n.
const char* translated_format(const char* message);

// Whether `translation` reads the same arguments as `message`, each converted alike, and every
// directive of both is one that only reads.
bool same_directives(const char* message, const char* translation);

}  // namespace evaluator
