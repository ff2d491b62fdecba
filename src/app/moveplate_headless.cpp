// moveplate-headless: the world of the window driven by a script of user actions.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Version.h"
#include "script/ScriptRunner.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    // A reader that goes away (a closed pipe) makes a write fail, which the runner reports,
    // instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc > 2 && !check) {
        std::cerr << ui::ScriptRunner::Help();
        return 2;
    }
    const std::string arg = check ? argv[2] : argc == 2 ? argv[1] : "-";
    if (arg == "--help" || arg == "-h") {
        std::cout << ui::ScriptRunner::Help();
        return 0;
    }
    if (arg == "--version") {
        std::cout << "moveplate-headless " << MOVEPLATE_VERSION << '\n';
        return 0;
    }
    ui::ScriptRunner runner(std::cout, std::cerr);
    std::ifstream file;
    if (arg != "-") {
        file.open(arg, std::ios::binary);
        if (!file) {
            std::cerr << "cannot open the script " << arg << '\n';
            return 2;
        }
        runner.SetScriptFolder(std::filesystem::path(arg).parent_path().string());
    }
    std::istream& script = arg == "-" ? std::cin : file;
    return check ? runner.Check(script) : runner.Run(script);
}
