// Forced into the Linux release's module: every glibc symbol it calls bound
// at a version glibc 2.17 already had, so that clients on every Linux of the
// last decade can load it.
//
// glibc 2.29 gave log a new symbol version. The computation behind both is
// the same (glibc 2.28's); the new version only leaves out the old SVID error
// handling, which acts on arguments of zero or below. The module takes the
// logarithm of a face plus one, never below 2, so the old version gives the
// same bits.
#pragma once

#if defined(__x86_64__)
__asm__(".symver log,log@GLIBC_2.2.5");
#endif
