// The test programs use the game's own global objects (src/App/Globals.cpp, linked through
// qf_app) so that they are constructed in the same order as in the game; define none here.
