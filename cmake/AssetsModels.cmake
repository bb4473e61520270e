# Models and scenes authored by qfdata from recipes into the staged data02.
# One line per output: the kind (model or scene), the recipe in assets/models and the file under
# data02. A scene's object files are named relative to the scene's own folder.
set(QF_MODEL_TABLE
    "model ship.recipe model/ship.lwo"
    "model shipflame.recipe model/shipflame.lwo"
    "scene ship-scene.recipe model/ship.lws"
    "scene player-scene.recipe model/player.lws"
    "model aura.recipe model/aura.lwo"
    "model itema.recipe model/itema.lwo"
    "model itemb.recipe model/itemb.lwo"
    "model ship.recipe scene/stage1/ship.lwo"
    "model stage1-citya.recipe scene/stage1/citya.lwo"
    "model stage1-cityb.recipe scene/stage1/cityb.lwo"
    "model stage1-beacon.recipe scene/stage1/beacon.lwo"
    "scene stage1-scene.recipe scene/stage1.lws"
    "model fighter.recipe model/fighter.lwo"
    "scene fighter-scene.recipe model/fighter.lws"
    "model stageset.recipe model/stageset.lwo"
    "scene stageset-scene.recipe model/stageset.lws"
    "model trailmissile.recipe model/trailmissile.lwo"
    "scene trailmissile-scene.recipe model/trailmissile.lws"
    "model scout.recipe model/scout.lwo"
    "scene scout-scene.recipe model/scout.lws"
    "model swarm.recipe model/swarm.lwo"
    "scene swarm-scene.recipe model/swarm.lws"
    "model replicator.recipe model/replicator.lwo"
    "model replicator-pod.recipe model/replicatorpod.lwo"
    "scene replicator-scene.recipe model/replicator.lws"
    "model bossparticletrail.recipe model/bossparticletrail.lwo"
    "scene bossparticletrail-scene.recipe model/bossparticletrail.lws"
    "model escort.recipe model/escort.lwo"
    "scene escort-scene.recipe model/escort.lws"
    "model attacker.recipe model/attacker.lwo"
    "scene attacker-scene.recipe model/attacker.lws"
    "model smallcraft.recipe model/smallcraft.lwo"
    "scene smallcraft-scene.recipe model/smallcraft.lws"
    "model darter.recipe model/darter.lwo"
    "scene darter-scene.recipe model/darter.lws"
    "model beamfrigate.recipe model/beamfrigate.lwo"
    "scene beamfrigate-scene.recipe model/beamfrigate.lws"
    "model middleescort.recipe model/middleescort.lwo"
    "scene middleescort-scene.recipe model/middleescort.lws"
    "model escortedboss.recipe model/escortedboss.lwo"
    "scene escortedboss-scene.recipe model/escortedboss.lws"
    "model knightgunner.recipe model/knightgunner.lwo"
    "scene knightgunner-scene.recipe model/knightgunner.lws"
    "model knightpod.recipe model/knightpod.lwo"
    "scene knightpod-scene.recipe model/knightpod.lws"
    "model heavycarrier.recipe model/heavycarrier.lwo"
    "scene heavycarrier-scene.recipe model/heavycarrier.lws"
    "model pod.recipe model/pod.lwo"
    "scene pod-scene.recipe model/pod.lws"
    "model mothership.recipe model/mothership.lwo"
    "scene mothership-scene.recipe model/mothership.lws"
    "model knightlauncher.recipe model/knightlauncher.lwo"
    "scene knightlauncher-scene.recipe model/knightlauncher.lws"
    "model knightescort.recipe model/knightescort.lwo"
    "scene knightescort-scene.recipe model/knightescort.lws"
    "model knightcharger.recipe model/knightcharger.lwo"
    "scene knightcharger-scene.recipe model/knightcharger.lws"
    "model delegator.recipe model/delegator.lwo"
    "scene delegator-scene.recipe model/delegator.lws"
    "model interceptor.recipe model/interceptor.lwo"
    "scene interceptor-scene.recipe model/interceptor.lws"
    "model middleboss.recipe model/middleboss.lwo"
    "scene middleboss-scene.recipe model/middleboss.lws"
    "model sixturrets.recipe model/sixturrets.lwo"
    "model sixturrets-armour.recipe model/sixturrets_opt.lwo"
    "scene sixturrets-scene.recipe model/sixturrets.lws"
    "model turret.recipe model/turret.lwo"
    "scene turret-scene.recipe model/turret.lws"
    "model knight.recipe model/knight.lwo"
    "scene knight-scene.recipe model/knight.lws"
    "scene knightentry-scene.recipe scene/knightentry.lws"
    "model carrier.recipe model/carrier.lwo"
    "scene carrier-scene.recipe model/carrier.lws"
    "model carriermodule.recipe model/carriermodule.lwo"
    "scene carriermodule-scene.recipe model/carriermodule.lws"
    "model heavylauncher.recipe model/heavylauncher.lwo"
    "scene heavylauncher-scene.recipe model/heavylauncher.lws"
    "scene launcheranchor-scene.recipe scene/launcheranchor.lws"
    "model appear.recipe scene/appear/appear.lwo"
    "scene appear-scene.recipe scene/appear/appear.lws"
    "model stage2-sea.recipe scene/stage2/sea.lwo"
    "model stage2-pier.recipe scene/stage2/pier.lwo"
    "model stage2-crane.recipe scene/stage2/crane.lwo"
    "model stage2-lighthouse.recipe scene/stage2/lighthouse.lwo"
    "model stage2-skyline.recipe scene/stage2/skyline.lwo"
    "scene stage2-scene.recipe scene/stage2.lws"
    "model stage3-girder.recipe scene/stage3/girder.lwo"
    "model stage3-hulk.recipe scene/stage3/hulk.lwo"
    "scene stage3-scene.recipe scene/stage3.lws"
    "model stardome.recipe model/stardome.lwo"
    "model effectshell.recipe model/effectshell.lwo"
    "model proxyglow.recipe model/proxyglow.lwo"
    "model proxybeam.recipe model/proxybeam.lwo"
    "model trailend.recipe model/TrailEnd.lwo"
    "scene proxyship-scene.recipe model/proxyship.lws"
    "model gridextra.recipe model/gridextra.lwo"
    "model s1back.recipe model/s1back.lwo"
    "model title-planet.recipe scene/title/planet.lwo"
    "model title-ring.recipe scene/title/ring.lwo"
    "model title-moon.recipe scene/title/moon.lwo"
    "scene title-scene.recipe scene/Earth_title.lws")

# Images the models and scenes name, drawn from the recipes in assets/models/textures. One line
# per picture: the recipe and the folder under data02 it is drawn into. Objects loaded through a
# scene and the scene's background find their images from the scene's folder.
set(QF_MODEL_PICTURE_TABLE
    "facade.recipe scene/stage1"
    "ground.recipe scene/stage1"
    "sky.recipe scene/stage1"
    "waves.recipe scene/stage2"
    "harboursky.recipe scene/stage2"
    "lanesky.recipe scene/stage3"
    "stardome.recipe model"
    "title-planet.recipe scene/title")

set(QF_MODEL_COMMANDS)
set(QF_MODEL_FILES)
foreach(entry ${QF_MODEL_PICTURE_TABLE})
    string(REPLACE " " ";" fields ${entry})
    list(GET fields 0 recipe)
    list(GET fields 1 folder)
    set(recipe ${CMAKE_SOURCE_DIR}/assets/models/textures/${recipe})
    list(APPEND QF_MODEL_FILES ${recipe})
    list(APPEND QF_MODEL_COMMANDS COMMAND qfdata picture ${recipe} ${QF_STAGE_DIR_02}/${folder})
endforeach()
foreach(entry ${QF_MODEL_TABLE})
    string(REPLACE " " ";" fields ${entry})
    list(GET fields 0 kind)
    list(GET fields 1 recipe)
    list(GET fields 2 output)
    set(recipe ${CMAKE_SOURCE_DIR}/assets/models/${recipe})
    list(APPEND QF_MODEL_FILES ${recipe})
    list(APPEND QF_MODEL_COMMANDS COMMAND qfdata ${kind} ${recipe} ${QF_STAGE_DIR_02}/${output})
endforeach()
list(REMOVE_DUPLICATES QF_MODEL_FILES)

list(APPEND QF_STAGE_COMMANDS_02 ${QF_MODEL_COMMANDS})
list(APPEND QF_STAGE_FILES_02 ${QF_MODEL_FILES})
