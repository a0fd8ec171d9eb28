// GPU particles. Each particle is a camera-facing quad of four vertices made from the vertex index (particle
// index × 4 + corner); its state lives in the emitter's buffer of 15 floats per particle, which the first corner
// of each particle writes back every frame. A particle's life follows from the emitter's clock and its own hash:
// it spawns at a random point of the emitter's box and drifts up and sideways. LOOP repeats every particle's life
// for ever; otherwise the emitter's delay and lifetime bound it. FOLLOWING_CAMERA keeps the box centred on the eye
// by wrapping the particles through it. SOFT_PARTICLES fades a particle where it nears the scene behind it.
//
// Parameter block: 0-3 colour; 4 box half-width, 5 box half-height; 6-7 size range; 8 sway, 9 rise speed;
// 10 brightness, 11 opacity; 12 the length of one particle's life in seconds.

cbuffer ParticleDraw : register(b0)
{
    float4x4 g_worldViewProjection;
    float4x4 g_cameraRotation;
    float3 g_eye;
    float g_one;
    float3 g_followEye;
    float g_elapsed;
    float g_delta;
    float g_delay;
    float g_lifetime;
    float g_drawPad;
};

cbuffer ParticleParameters : register(b1)
{
    float4 g_colour;
    float4 g_shape;  // box half-width, box half-height, smallest and largest size
    float4 g_motion;  // sway, rise speed, brightness, opacity
    float4 g_cycle;  // x: seconds per life
};

cbuffer ParticleCamera : register(b2)
{
    float4 g_range;  // near, far, far × near, far − near
};

RWStructuredBuffer<float> g_particles : register(u0);
Texture2D g_texture : register(t0);
Texture2D<float> g_depth : register(t1);
SamplerState g_sampler : register(s0);

static const uint kFloatsPerParticle = 15;

struct ParticlePixel
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
    float viewDepth : TEXCOORD1;
};

float Hash(uint value)
{
    value ^= value >> 16;
    value *= 0x7feb352du;
    value ^= value >> 15;
    value *= 0x846ca68bu;
    value ^= value >> 16;
    return float(value & 0xFFFFFFu) / 16777216.0;
}

ParticlePixel VShader(uint id : SV_VertexID)
{
    const uint index = id >> 2;
    const uint corner = id & 3;
    const float lifeSeconds = max(g_cycle.x, 0.001);
    const float clock = g_elapsed - g_delay + Hash(index * 4 + 1) * lifeSeconds;
#ifdef LOOP
    const float generation = floor(clock / lifeSeconds);
    const float age = clock - generation * lifeSeconds;
    const bool alive = true;
#else
    const float generation = 0.0;
    const float age = clock;
    const bool alive = g_elapsed >= g_delay && g_elapsed - g_delay <= g_lifetime && age <= lifeSeconds;
#endif
    const uint seed = index * 7919 + uint(generation) * 104729;
    const float3 spawn = (float3(Hash(seed), Hash(seed + 1), Hash(seed + 2)) * 2.0 - 1.0) *
                         float3(g_shape.x, g_shape.y, g_shape.x);
    const float phase = Hash(seed + 3) * 6.2831853;
    float3 position = spawn + float3(sin(age + phase) * g_motion.x, age * g_motion.y, cos(age + phase) * g_motion.x);
#ifdef FOLLOWING_CAMERA
    // The box around the eye, wrapped: a particle leaving one side comes back on the other.
    const float3 box = float3(g_shape.x, g_shape.y, g_shape.x) * 2.0;
    const float3 offset = position - g_followEye;
    position = g_followEye + (frac(offset / box + 0.5) - 0.5) * box;
#endif
    const float size = lerp(g_shape.z, g_shape.w, Hash(seed + 4));
    const float life = age / lifeSeconds;
    const float fade = saturate(life * 5.0) * saturate((1.0 - life) * 5.0);
    const float4 colour = float4(g_colour.rgb * g_motion.z, g_colour.a * g_motion.w * fade * g_one);

    if (corner == 0)
    {
        const uint at = index * kFloatsPerParticle;
        g_particles[at + 0] = position.x;
        g_particles[at + 1] = position.y;
        g_particles[at + 2] = position.z;
        g_particles[at + 3] = age;
        g_particles[at + 4] = size;
        g_particles[at + 5] = colour.r;
        g_particles[at + 6] = colour.g;
        g_particles[at + 7] = colour.b;
        g_particles[at + 8] = colour.a;
        g_particles[at + 9] = generation;
        g_particles[at + 10] = alive ? 1.0 : 0.0;
    }

    const float2 side = float2(corner & 1, corner >> 1) * 2.0 - 1.0;
    const float3 world = position + (g_cameraRotation[0].xyz * side.x + g_cameraRotation[1].xyz * side.y) * size;
    ParticlePixel output;
    output.position = mul(float4(world, 1.0), g_worldViewProjection) - mul(float4(g_eye, 0.0), g_worldViewProjection);
    output.colour = alive ? colour : float4(0.0, 0.0, 0.0, 0.0);
    output.uv = side * float2(0.5, -0.5) + 0.5;
    output.viewDepth = output.position.w;
    return output;
}

float4 PShader(ParticlePixel input) : SV_Target
{
    float4 colour = g_texture.Sample(g_sampler, input.uv) * input.colour;
#ifdef SOFT_PARTICLES
    const float depth = g_depth.Load(int3(int2(input.position.xy), 0));
    const float sceneDepth = g_range.z / (g_range.y - depth * g_range.w);
    colour.a *= saturate((sceneDepth - input.viewDepth) * 4.0);
#endif
    return float4(colour.rgb * colour.a, colour.a);
}
