// The game's HLSL sources live in this folder (and Vosk/ below it); every file here is packed into the resource
// package under "Shader:../Resources/Shaders/<file>". The renderer's shaders replace this placeholder.
