#pragma once
// The key under which the device keeps one batch of each 2-D kind; chosen
// by whoever queues into it.

using RenderLayer = int;
