// A library with none of the vendor entry points: laid out under any vendor
// library's name, every call into it counts as a missing entry point.
extern "C" int FakeBare_Nothing(void) { return 0; }
