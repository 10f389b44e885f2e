// A program that does nothing, built exactly as the product is (same toolchain, same static
// flags, same GUI subsystem): the baseline of the executable's size and of its start under Wine.
int main() { return 0; }
