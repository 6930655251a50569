// A library of the tests' own for the routine probe: copied into folders of
// any name, it exports one routine, Probe.
extern "C" __declspec(dllexport) int Probe() { return 1; }
