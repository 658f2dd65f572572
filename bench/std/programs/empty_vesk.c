/* An empty program entering through the runtime as generated code does:
   descriptor repair, the SIGPIPE policy, main under a catch, the shut-down
   flush and the exit gate. Written in C, like the peer, so that neither
   loads the C++ runtime. */
#include <stdint.h>

int64_t lang_start_internal(const void* main_data, int32_t (*main_call)(const void* main_data), int64_t argc,
                            const char* const* argv, uint8_t sigpipe);

static int32_t empty_main(const void* data) {
  (void)data;
  return 0;
}

int main(int argc, char** argv) {
  return (int)lang_start_internal(0, empty_main, argc, (const char* const*)argv, 0);
}
