// The file a vendor library looks for beside itself.
extern "C" int TqLayoutSiblingAnswer() { return 7; }
