/*
 * Entry point: hands the command line to run and returns its exit status.
 */
#include "shell/run.hpp"

int main(int argc, char** argv) { return tavro::run(argc, argv); }
