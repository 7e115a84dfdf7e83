// tankgame: the game's executable. Everything it does lives in the app library.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner.h"

int main(int argc, char** argv) {
  try {
    return app::run_main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "tankgame: " << e.what() << "\n";
    return 1;
  }
}
