// The main of the property tests (rapidcheck under GoogleTest).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

// Every run is reproducible: its seed is PROPERTY_SEED, or a fresh one, and is
// printed first, so that a failing run says how to repeat it. A seed already
// in RC_PARAMS stays. rapidcheck reads RC_PARAMS at its first property.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string params = std::getenv("RC_PARAMS") ? std::getenv("RC_PARAMS") : "";
  if (params.find("seed=") == std::string::npos && !GTEST_FLAG_GET(list_tests)) {
    std::uint64_t seed = 0;
    const char* given = std::getenv("PROPERTY_SEED");
    if (given && *given) {
      char* end = nullptr;
      seed = std::strtoull(given, &end, 10);
      if (*end != '\0') {
        std::cerr << "PROPERTY_SEED is no number: " << given << "\n";
        return 2;
      }
    } else {
      std::random_device device;
      seed = (std::uint64_t{device()} << 32) | device();
    }
    std::cout << "property seed " << seed << ": PROPERTY_SEED=" << seed << " repeats this run" << std::endl;
    params += " seed=" + std::to_string(seed);
    setenv("RC_PARAMS", params.c_str(), 1);
  }
  return RUN_ALL_TESTS();
}
