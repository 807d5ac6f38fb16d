// A link of a vendor's chain of libraries: it only needs what it was linked
// with.
extern "C" int TqLayoutLink() { return 1; }
