#version 330 core
// Lambert diffuse for a dark scene: ambient + the flashlight (spot) + up to 4 point lights, then
// squared-exponential fog towards u_FogColour with distance from the camera.
// Light colours arrive already multiplied by intensity. Attenuation: 1 / (1 + 8 (d/range)^2),
// windowed so it reaches 0 at the range.
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_Uv;

uniform vec3 u_CameraPos;
uniform vec3 u_Ambient;
uniform vec3 u_SpotPos;
uniform vec3 u_SpotDir;      // unit
uniform vec3 u_SpotColour;   // 0 when the flashlight is off
uniform float u_SpotRange;
uniform float u_SpotCosInner;
uniform float u_SpotCosOuter;
uniform vec3 u_PointPos[4];
uniform vec3 u_PointColour[4]; // 0 for unused slots
uniform float u_PointRange[4];
uniform vec3 u_FogColour;
uniform float u_FogDensity;

uniform vec4 _Color = vec4(1.0);      // albedo tint; alpha used by blended materials
uniform vec4 _Emission = vec4(0.0);   // added after lighting (glowing signs, screens)
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0); // uv scale (xy) and offset (zw)
uniform sampler2D _MainTex;

out vec4 o_Colour;

float Attenuation(float d, float range)
{
    float x = d / range;
    float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
    return window * window / (1.0 + 8.0 * x * x);
}

void main()
{
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n; // two-sided materials light their back faces too
    vec4 tex = texture(_MainTex, v_Uv * _MainTex_ST.xy + _MainTex_ST.zw);
    vec3 albedo = _Color.rgb * tex.rgb;

    vec3 light = u_Ambient;

    vec3 toSpot = u_SpotPos - v_WorldPos;
    float spotDist = length(toSpot);
    if (spotDist > 1e-4) {
        vec3 l = toSpot / spotDist;
        float cone = smoothstep(u_SpotCosOuter, u_SpotCosInner, dot(-l, u_SpotDir));
        light += u_SpotColour * max(dot(n, l), 0.0) * cone * Attenuation(spotDist, u_SpotRange);
    }
    for (int i = 0; i < 4; ++i) {
        vec3 toPoint = u_PointPos[i] - v_WorldPos;
        float d = length(toPoint);
        if (d < 1e-4) continue;
        light += u_PointColour[i] * max(dot(n, toPoint / d), 0.0) * Attenuation(d, u_PointRange[i]);
    }

    vec3 colour = albedo * light + _Emission.rgb;
    float dist = length(v_WorldPos - u_CameraPos);
    float f = u_FogDensity * dist;
    colour = mix(u_FogColour, colour, exp(-f * f));
    o_Colour = vec4(colour, _Color.a * tex.a);
}
