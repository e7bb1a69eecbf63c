// A copy of the app as far as the one-per-user claim goes: claims the socket given as its argument, says
// "holding" once it serves, and "reopen" for each request it takes. Its tests stop and continue it.
#include <QCoreApplication>

#include <iostream>

#include "Platform/Desktop/SingleInstance.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: instance-holder SOCKET\n";
        return 2;
    }
    QCoreApplication application(argc, argv);
    platform::SingleInstance instance(argv[1], platform::SingleInstance::Handover::nothing);
    if (!instance.claimed() || !instance.listening()) {
        std::cerr << "the socket is held\n";
        return 1;
    }
    instance.serve([] { std::cout << "reopen" << std::endl; });
    std::cout << "holding" << std::endl;
    return QCoreApplication::exec();
}
