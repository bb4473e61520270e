#pragma once

// Subcommands of qfdata. Each takes the arguments after its own name and returns the exit code;
// errors go to stderr as "qfdata <command>: <message>".

int QfdataPack(int argc, char** argv);
int QfdataList(int argc, char** argv);
int QfdataExtract(int argc, char** argv);
int QfdataLwo(int argc, char** argv);
int QfdataLws(int argc, char** argv);
int QfdataSound(int argc, char** argv);
int QfdataFont(int argc, char** argv);
int QfdataFonts(int argc, char** argv);
int QfdataPicture(int argc, char** argv);
int QfdataModel(int argc, char** argv);
int QfdataScene(int argc, char** argv);
int QfdataSynth(int argc, char** argv);
int QfdataSphere(int argc, char** argv);
