#include <cstdio>

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The windows arrive with the start-up and main-window work; until then the program
    // says so instead of pretending to be more than it is.
    std::fputs("Kalvo: the libraries are built; the windows are not part of this build yet.\n", stdout);
    return 0;
}
