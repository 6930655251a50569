// A library of the tests' own with one exported routine: the library probe is
// tested on copies of this file in folders of every kind of name.
extern "C" __declspec(dllexport) int TavProbeRoutine() { return 1; }
