#pragma once
// The results of Replay::Encode, Save and Load.
enum ReplayError {
    kReplayOk = 0,
    kReplayCannotOpen = 1,
    kReplayCannotCreate = 2,
    kReplayNoMemory = 3,
    kReplayTooShort = 4,
    kReplayBadSignature = 5,
    kReplayBadKind = 6,
    kReplayCorrupt = 7,
    kReplayCompressor = 8,
    kReplayBadVersion = 9,
    kReplayOutOfRange = 11,
    kReplayNotReady = 12,
};
