// Stands in for the vendor library while the fronts are linked; a test puts
// the real one in its place.
extern "C" int TqLayoutVendorStandIn() { return 0; }
