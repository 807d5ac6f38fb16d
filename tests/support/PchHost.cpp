// Hosts the precompiled test header; the program itself is never run (its
// main is the shared test main, with no tests linked in).
