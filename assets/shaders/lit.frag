#version 330 core
// The building's surfaces: albedo, normal and roughness maps lit in linear light by a low
// ambient term, the flashlight (a spot light with a soft edge, a faint wide spill and a shadow
// map) and the point lights that reach this object (of the view's 8, usually at most 4), with squared-exponential fog towards u_FogColour, then a soft shoulder (so a
// wall at arm's length in the beam is bright, never a white sheet) and the sRGB encoding of the
// screen.
//
// Colours (_Color, _Emission, albedo maps) are written as sRGB values, the way a designer picks
// them, and decoded here; the renderer hands over the ambient, fog and light colours already
// decoded to linear light, and the lights' already multiplied by their intensity.
// Attenuation: 1 / (1 + k (d/range)^2), windowed so it reaches 0 at the range; k is the
// flashlight's falloff (its light's data), 8 for the point lights.
// The tangent frame of the normal map comes from screen-space derivatives of the position and
// the uv, so any vertex stage with surface.vert's outputs can feed this shader.
//
// The view's light values are uniform blocks filled once per view: binding 1 "Lights" (the
// camera, ambient, flashlight and fog) and binding 2 "ItemLights", one block per drawn object
// with the point lights that reach it; a draw only picks its object's block. Compiled with
// POINT_LIGHTS defined (0..8), the shader lights exactly that many of the block's lights, without
// a loop: the renderer draws each object through the variant for its own number of lights.
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_Uv;

layout(std140) uniform Lights {
    vec4 u_CameraPos;     // xyz
    vec4 u_Ambient;       // rgb
    vec4 u_SpotPos;       // xyz
    vec4 u_SpotDir;       // xyz, unit
    vec4 u_SpotColour;    // rgb, 0 when the flashlight is off
    vec4 u_SpotCone;      // range, cos inner, cos outer, cos spill (where the spill fades out)
    vec4 u_SpotMore;      // the spill's share of the beam, shadow map on (0/1), fog density, the beam's falloff
    vec4 u_SpotShadow;    // x: how far a point moves along its normal before the shadow lookup
    vec4 u_FogColour;     // rgb
    mat4 u_ShadowMatrix;  // world -> the flashlight's shadow map (clip space)
};
layout(std140) uniform ItemLights {
    ivec4 u_PointCount;    // x: the lights of this object, 0..8 (at most 4 with the renderer's shortcuts)
    vec4 u_PointPos[8];    // xyz position, w range
    vec4 u_PointColour[8]; // rgb, times the intensity
};
uniform highp sampler2DShadow u_ShadowMap;

uniform vec4 _Color = vec4(1.0);      // albedo tint; alpha used by blended materials
uniform vec4 _Emission = vec4(0.0);   // added after lighting (glowing signs, screens)
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0); // uv scale (xy) and offset (zw) of all maps
uniform sampler2D _MainTex;           // albedo (sRGB), alpha = coverage
uniform sampler2D _NormalTex;         // tangent-space normal (x along u, y along v)
uniform sampler2D _RoughTex;          // roughness in red, 1 = matte
uniform float _NormalStrength = 0.0;  // 0 = ignore _NormalTex (no map set), 1 = as painted
uniform float _Roughness = 0.75;      // multiplies _RoughTex

out vec4 o_Colour;

vec3 ToLinear(vec3 c) { return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878); }

// The sRGB curve within 0.4 of a level (of 255) everywhere: its power part from three square
// roots, which cost a software rasterizer far less than a pow.
vec3 ToSrgb(vec3 c)
{
    c = max(c, vec3(0.0));
    vec3 lo = c * 12.92;
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 hi = 0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3;
    return mix(lo, hi, step(vec3(0.0031308), c));
}

// Linear up to 0.6, then a shoulder that only approaches 1.
vec3 Shoulder(vec3 c)
{
    const float k = 0.6;
    vec3 over = max(c - k, vec3(0.0));
    return min(c, vec3(k)) + (1.0 - k) * (vec3(1.0) - exp(-over / (1.0 - k)));
}

float Attenuation(float d, float range, float falloff)
{
    float x = d / range;
    float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
    return window * window / (1.0 + falloff * x * x);
}

// What shading needs of the surface at this pixel, worked out once for all of its lights.
struct Surface {
    vec3 n;          // the shading normal (normal map applied)
    vec3 v;          // towards the eye
    vec3 albedo;     // linear
    float shininess; // the specular lobe's exponent
    float specScale; // the lobe's normalisation times (1 - roughness)
};

Surface SurfaceOf(vec3 n, vec3 v, vec3 albedo, float rough)
{
    float shininess = exp2(10.0 * (1.0 - rough) + 1.0);
    return Surface(n, v, albedo, shininess, (shininess + 8.0) / 25.1327 * (1.0 - rough));
}

// Diffuse plus a modest specular lobe for light from direction l (Schlick's Fresnel term).
vec3 Shade(Surface s, vec3 l, vec3 radiance)
{
    float ndl = max(dot(s.n, l), 0.0);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 h = normalize(l + s.v);
    float f = clamp(1.0 - dot(s.v, h), 0.0, 1.0);
    float f2 = f * f;
    float fresnel = 0.04 + 0.96 * (f2 * f2 * f);
    float spec = fresnel * s.specScale * pow(clamp(dot(s.n, h), 0.0, 1.0), s.shininess);
    return radiance * ndl * (s.albedo + vec3(spec));
}

float SpotShadow(vec3 p, vec3 geomNormal)
{
    if (u_SpotMore.y < 0.5) return 1.0;
    vec4 clip = u_ShadowMatrix * vec4(p + geomNormal * u_SpotShadow.x, 1.0);
    if (clip.w <= 0.0) return 1.0;
    vec3 s = clip.xyz / clip.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // One filtered comparison (the map's linear filter blends four): a soft enough edge at a
    // quarter of the cost of four taps on a software rasterizer.
    return texture(u_ShadowMap, s);
}

void main()
{
    vec3 geom = normalize(v_Normal);
    if (!gl_FrontFacing) geom = -geom; // two-sided materials light their back faces too
    vec2 uv = v_Uv * _MainTex_ST.xy + _MainTex_ST.zw;
    vec4 tex = texture(_MainTex, uv);
    vec3 albedo = ToLinear(_Color.rgb) * ToLinear(tex.rgb);
    float rough = clamp(_Roughness * texture(_RoughTex, uv).r, 0.05, 1.0);

    vec3 n = geom;
    if (_NormalStrength > 0.0) {
        vec3 dp1 = dFdx(v_WorldPos), dp2 = dFdy(v_WorldPos);
        vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
        vec3 dp2perp = cross(dp2, geom), dp1perp = cross(geom, dp1);
        vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
        vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
        float det = dot(dp2perp, dp1);
        float len2 = max(dot(t, t), dot(b, b));
        if (len2 > 1e-20) {
            float scale = inversesqrt(len2) * (det < 0.0 ? -1.0 : 1.0);
            vec3 m = texture(_NormalTex, uv).xyz * 2.0 - 1.0;
            m.xy *= _NormalStrength;
            vec3 bent = normalize(t * scale * m.x + b * scale * m.y + geom * max(m.z, 1e-3));
            n = bent;
        }
    }

    vec3 toEye = u_CameraPos.xyz - v_WorldPos;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);

    vec3 colour = u_Ambient.rgb * albedo;
    Surface surface = SurfaceOf(n, v, albedo, rough);

    vec3 toSpot = u_SpotPos.xyz - v_WorldPos;
    float spotDist = length(toSpot);
    if (spotDist > 1e-4 && dot(u_SpotColour.rgb, u_SpotColour.rgb) > 0.0) {
        vec3 l = toSpot / spotDist;
        float cd = dot(-l, u_SpotDir.xyz);
        float core = smoothstep(u_SpotCone.z, u_SpotCone.y, cd);
        core *= core * (3.0 - 2.0 * core); // a softer start of the edge
        float spill = u_SpotMore.x * smoothstep(u_SpotCone.w, u_SpotCone.z, cd);
        float cone = max(core, spill);
        if (cone > 0.0) {
            float shadow = SpotShadow(v_WorldPos, geom);
            colour += Shade(surface, l, u_SpotColour.rgb * (cone * shadow * Attenuation(spotDist, u_SpotCone.x, u_SpotMore.w)));
        }
    }
#ifdef POINT_LIGHTS
    // Compiled for this object's number of lights (the renderer picks the variant): unrolled, so
    // no pixel pays for a loop, nor for a light its object does not have.
    for (int i = 0; i < POINT_LIGHTS; ++i) {
#else
    for (int i = 0; i < 8; ++i) {
        if (i >= u_PointCount.x) break;
#endif
        vec3 toPoint = u_PointPos[i].xyz - v_WorldPos;
        float range = u_PointPos[i].w;
        float d = length(toPoint);
        if (d < 1e-4 || d >= range) continue;
        colour += Shade(surface, toPoint / d, u_PointColour[i].rgb * Attenuation(d, range, 8.0));
    }

    colour += ToLinear(_Emission.rgb);
    float f = u_SpotMore.z * dist;
    colour = mix(u_FogColour.rgb, colour, exp(-f * f));
    o_Colour = vec4(ToSrgb(Shoulder(colour)), _Color.a * tex.a);
}
