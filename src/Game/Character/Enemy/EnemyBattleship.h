#pragma once
// What the two warships of the stage scenes share: the hull model and its hit shapes, the course
// they copy every frame from a node of the stage's scene camera, their removal once past the left
// edge, and the wreck that sinks with a random turn while blasts go off at shuffled hull points.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <cstdint>
#include <string>

class EnemyBattleship : public Enemy {
public:
    struct Blast {
        std::int32_t frame = 0;
        std::int32_t node = -1;
    };
    static constexpr std::size_t kBlasts = 10;

    // The node of that name under the stage's scene camera; -1 when the camera or the node is
    // missing.
    static std::int32_t FindCourseNode(const std::string& name);
    // The hull's outline parts 1 to 8 and the blast parts 0 to 9.
    static std::string HullPart(std::int32_t n);
    static std::string BlastPart(std::int32_t n);

    std::int32_t GetCourseNode() const { return courseNode; }
    const std::array<Blast, kBlasts>& GetBlasts() const { return blasts; }

protected:
    // Name, hit points, score and the boss gauge; the hull's polygon and axis segment; then the
    // ship takes its place on the course.
    void SetUpHull(TextId name, std::int32_t hitPoints, std::int32_t score, std::int32_t course);
    // Copies the course node; false, with the dead flag set, once the part has passed planar x -250
    // (the ship's own place when the part is missing).
    bool FollowCourse(const std::string& removalPart);
    // The kill's shared schedule: the blast parts shuffled, `count` blasts at 25 n + a draw within
    // [lo, hi], and the sinking turn that the wreck reaches at `sinkFrames`.
    void ScheduleWreck(std::size_t count, std::int32_t lo, std::int32_t hi, std::int32_t sinkFrames);
    // One frame of sinking: the turn, then the scheduled blasts of this state frame, each a burst
    // of `debris` pieces at a strength drawn from the effect generator.
    void SinkStep(std::size_t count, std::int32_t debris, float lo, float hi);

    MotionTrack path;
    std::int32_t courseNode = -1;
    std::array<Blast, kBlasts> blasts{};
};
