// ONNX Runtime (a prebuilt library without symbols) keeps one small allocation from creating its
// environment until the process ends. Leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libonnxruntime.so\n";
}
