// What one dependent pass costs on the Vulkan device (lavapipe on our machines), in each form Vulkan offers for a
// step that reads what the step before it wrote:
//
//   game        the renderer's own: a render texture begun and ended per pass, with its barriers, on the render-target
//               stack of a frame (the mechanism every post effect uses);
//   barrier     dynamic rendering, one pipeline barrier between passes;
//   passes      one render pass per step, the dependency given by the render passes' external subpass dependencies;
//   subpasses   one render pass, one subpass per step, each reading the step before as an input attachment (targets
//               of one size only);
//   dispatches  one compute dispatch per step, a pipeline barrier between them;
//   workgroup   one dispatch of a single workgroup doing every step, the steps parted by group barriers;
//   independent the floor: as many passes that depend on nothing, with no barrier between them.
//
// Each step reads the picture of the step before at the same pixel and writes its own (one texel read, one write,
// RGBA16F, the bloom's format). A chain of 9 steps and one of 1 are timed by turns, each submitted and waited for;
// the counter per_pass_us is the median of their difference over 8, chain_ms the median time of the long chain.
// Sizes: the item icon's 64 x 64, the bloom's smallest level (40 x 22) and a 1280 x 720 window.
//
// Run by hand (bench/bench_pass_forms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/material.h"
#include "graphics/shader_compiler.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_shader_compiler.h"
#include "support/gpu_world.h"

namespace {

using Clock = std::chrono::steady_clock;
using TestSupport::CGpuWorld;

// Also sizes the image list, the descriptor sets and the subpass pipelines, so no raw chain can
// run more steps than this.
constexpr uint32_t kLongChain = 9;
constexpr uint32_t kShortChain = 1;
// The bloom's targets: its float pictures are kept as half floats.
constexpr VkFormat kFormat = VK_FORMAT_R16G16B16A16_SFLOAT;

// The value is the benchmark's first argument and the index into kFormNames, so the two lists must
// keep the same order.
enum Form : int { kGame, kBarrier, kPasses, kSubpasses, kDispatches, kWorkgroup, kIndependent, kFormCount };
constexpr const char* kFormNames[kFormCount] = {"game",      "barrier",   "passes",     "subpasses",
                                                "dispatches", "workgroup", "independent"};

struct Size {
    uint32_t width;
    uint32_t height;
};
// The benchmark's second argument indexes this table.
constexpr Size kSizes[] = {{64, 64}, {40, 22}, {1280, 720}};

// One source for all raw forms, chosen by define. Vertex ids 0, 1 and 2 give uv (0,0), (2,0) and
// (0,2), so corners (-1,-1), (3,-1) and (-1,3): one triangle over the whole target. In the
// WORKGROUP form 256 threads share the picture, each taking the pixels 16 apart from its own
// start, so 16 pixels per thread at 64 x 64. Even steps write g_second and odd ones g_first, and
// the group barrier keeps a thread from reading pixels of a step that others have not finished.
constexpr char kShaderSource[] = R"(
struct Corner { float4 position : SV_Position; };
Corner VShader(uint id : SV_VertexID)
{
    Corner corner;
    const float2 uv = float2((id << 1) & 2, id & 2);
    corner.position = float4(uv * 2.0 - 1.0, 0.0, 1.0);
    return corner;
}

#if defined(SUBPASS)
[[vk::input_attachment_index(0)]] SubpassInput<float4> g_previous : register(t0);
float4 PShader(Corner input) : SV_Target { return g_previous.SubpassLoad() * 0.5 + 0.25; }
#elif defined(WORKGROUP)
[[spv::format_rgba16f]] RWTexture2D<float4> g_first : register(u0);
[[spv::format_rgba16f]] RWTexture2D<float4> g_second : register(u1);
[numthreads(16, 16, 1)]
void CShader(uint3 thread : SV_GroupThreadID)
{
    uint width, height;
    g_first.GetDimensions(width, height);
    for (uint step = 0; step < STEPS; ++step)
    {
        for (uint y = thread.y; y < height; y += 16)
        {
            for (uint x = thread.x; x < width; x += 16)
            {
                if ((step & 1) == 0)
                    g_second[uint2(x, y)] = g_first[uint2(x, y)] * 0.5 + 0.25;
                else
                    g_first[uint2(x, y)] = g_second[uint2(x, y)] * 0.5 + 0.25;
            }
        }
        DeviceMemoryBarrierWithGroupSync();
    }
}
#else
Texture2D<float4> g_previous : register(t0);
float4 PShader(Corner input) : SV_Target { return g_previous.Load(int3(int2(input.position.xy), 0)) * 0.5 + 0.25; }
[[spv::format_rgba16f]] RWTexture2D<float4> g_next : register(u0);
[numthreads(8, 8, 1)]
void CShader(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    g_next.GetDimensions(width, height);
    if (id.x < width && id.y < height)
        g_next[id.xy] = g_previous.Load(int3(id.xy, 0)) * 0.5 + 0.25;
}
#endif
)";

// The first figure of /proc/loadavg is the one-minute average. If the file can't be opened the
// result stays 0. It is reported beside the timings so that a run on a busy machine can be
// recognised.
double LoadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double load = 0.0;
    loadavg >> load;
    return load;
}

// Takes its own copy to sort, so the caller's order is kept. An even count gives the upper of the
// two middle values: with 60 samples it is index 30, the 31st smallest. An empty list gives 0.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A failed setup or submission ends the whole process, so the code after a call can use its
// handles without testing them again.
void Check(VkResult result, const char* what)
{
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "%s failed: %d\n", what, static_cast<int>(result));
        std::abort();
    }
}

// One stage of the benchmark's shader, with the define set when given; STEPS is the one workgroup's step count.
VkShaderModule Module(VkDevice device, const char* entry, uint32_t stage, const char* define, uint32_t steps = 1)
{
    const std::string stepText = std::to_string(steps);
    // The list ends with an empty entry. Without a define the compile starts at the second entry,
    // because the first would have a null name just like the closing one. STEPS is therefore
    // passed in both cases, and stepText must live until Compile returns.
    const Graphics::ShaderMacro defines[] = {{define, "1"}, {"STEPS", stepText.c_str()}, {}};
    Graphics::ShaderByteCode code;
    // The size leaves out the literal's closing null character.
    if (!Graphics::CVkShaderCompiler::Get()->Compile(kShaderSource, sizeof(kShaderSource) - 1, entry, "pass_forms",
                                                     define != nullptr ? defines : defines + 1, nullptr,
                                                     Graphics::kInstanceCompileFlags, stage,
                                                     Graphics::kShaderModel5_0, code)) {
        std::abort();
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = code.Size();
    info.pCode = code.code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    Check(vkCreateShaderModule(device, &info, nullptr, &module), "vkCreateShaderModule");
    // The caller owns the module and destroys it once its pipeline is built.
    return module;
}

// The raw forms on the game's device: images kept in the GENERAL layout (every use allows it), so each form's cost is
// its own dependency and nothing else.
class CRawChains {
public:
    // The order of the Make calls matters: pipelines need the pipeline layouts, framebuffers need
    // the image views, and descriptor sets need both the set layouts and the views.
    CRawChains(Graphics::CVkGraphics& backend, Size size) : m_backend(backend), m_device(backend.Device()), m_size(size)
    {
        // One image more than the longest chain has steps: image 0 is the source, and step i
        // writes image i + 1.
        for (uint32_t i = 0; i < kLongChain + 1; ++i) {
            m_images.push_back(MakeImage());
        }
        MakeLayouts();
        MakePipelines();
        MakeSets();
        // CreateCommandList reports a bool, so it is turned into a result code that Check can
        // handle.
        Check(m_backend.CreateCommandList(m_pool, m_list) ? VK_SUCCESS : VK_ERROR_INITIALIZATION_FAILED,
              "CreateCommandList");
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        Check(vkCreateFence(m_device, &fenceInfo, nullptr, &m_fence), "vkCreateFence");
        // Every image to GENERAL, the source filled.
        Begin();
        std::vector<VkImageMemoryBarrier2> barriers;
        for (const Image& image : m_images) {
            VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
            barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
            barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
            barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
            // Coming from UNDEFINED lets the driver drop the old content, so this transition has
            // to precede the clear below. No later pass names another layout, and the images stay
            // in GENERAL until they are destroyed.
            barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
            barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
            barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = image.image;
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            barriers.push_back(barrier);
        }
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.imageMemoryBarrierCount = static_cast<uint32_t>(barriers.size());
        dependency.pImageMemoryBarriers = barriers.data();
        vkCmdPipelineBarrier2(m_list, &dependency);
        const VkClearColorValue colour{{0.5f, 0.25f, 0.75f, 1.0f}};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Only image 0 is filled. It is what step 0 reads in the render pass, dynamic rendering
        // and dispatch chains.
        vkCmdClearColorImage(m_list, m_images[0].image, VK_IMAGE_LAYOUT_GENERAL, &colour, 1, &range);
        // Makes the clear visible to what follows. The barrier's reach extends past this command
        // buffer to later submissions on the same queue, so the first timed chain needs no barrier
        // of its own against it.
        Barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT);
        SubmitAndWait();
    }

    ~CRawChains()
    {
        // Nothing may be destroyed while the GPU still uses it, so the device is idle before the
        // first handle goes.
        vkDeviceWaitIdle(m_device);
        vkDestroyFence(m_device, m_fence, nullptr);
        // Destroying the pool frees m_list with it, so the command buffer has no call of its own.
        vkDestroyCommandPool(m_device, m_pool, nullptr);
        // Covers the chain framebuffers and the step framebuffers alike, since MakeFramebuffer
        // puts each one it makes in this list. The other framebuffer members are borrowed copies
        // and must not be destroyed again.
        for (VkFramebuffer framebuffer : m_framebuffers) {
            vkDestroyFramebuffer(m_device, framebuffer, nullptr);
        }
        for (VkRenderPass pass : {m_stepPass, m_chainPasses[0], m_chainPasses[1]}) {
            vkDestroyRenderPass(m_device, pass, nullptr);
        }
        for (VkPipeline pipeline : m_pipelines) {
            vkDestroyPipeline(m_device, pipeline, nullptr);
        }
        for (VkPipeline pipeline : m_subpassPipelines) {
            vkDestroyPipeline(m_device, pipeline, nullptr);
        }
        for (VkPipelineLayout layout : m_pipelineLayouts) {
            vkDestroyPipelineLayout(m_device, layout, nullptr);
        }
        for (VkDescriptorSetLayout layout : m_setLayouts) {
            vkDestroyDescriptorSetLayout(m_device, layout, nullptr);
        }
        // The descriptor sets are freed along with their pool.
        vkDestroyDescriptorPool(m_device, m_descriptorPool, nullptr);
        for (const Image& image : m_images) {
            // The view goes before the image it looks at, and the image before the memory it is
            // bound to.
            vkDestroyImageView(m_device, image.view, nullptr);
            vkDestroyImage(m_device, image.image, nullptr);
            vkFreeMemory(m_device, image.memory, nullptr);
        }
    }

    // A copy would hold the same handles, and its destructor would destroy them a second time.
    CRawChains(const CRawChains&) = delete;
    CRawChains& operator=(const CRawChains&) = delete;

    // Records the form's chain of the given length and returns the seconds it took to run.
    double Run(Form form, uint32_t steps)
    {
        // Recording comes before the clock starts, so the result covers closing the command
        // buffer, the submission, the execution and the wait, but not the cost of recording the
        // commands.
        Begin();
        switch (form) {
        case kBarrier: RecordBarrierChain(steps); break;
        case kPasses: RecordPassChain(steps); break;
        case kSubpasses: RecordSubpassChain(steps); break;
        case kDispatches: RecordDispatchChain(steps); break;
        case kWorkgroup: RecordWorkgroup(steps); break;
        case kIndependent: RecordIndependent(steps); break;
        // The game's form is not recorded here. It would submit an empty command buffer, so
        // BM_DependentPass sends it to CGameChain instead.
        default: break;
        }
        const auto start = Clock::now();
        SubmitAndWait();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    // A plain bundle of handles with no destructor, so it can be copied into the vector. The
    // destructor of CRawChains releases all three.
    struct Image {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
    };
    // Slots in m_pipelines. A draw pipeline fits only the kind of pass it was made for, which is
    // why the same shader has one for dynamic rendering and one for the step pass. The two group
    // pipelines differ in the step count compiled into them.
    enum Pipeline { kDraw, kDrawInPass, kDrawInSubpass0, kDispatch, kGroup1, kGroup9, kPipelineCount };
    // The same index picks a set layout and the pipeline layout built from it, so a draw names
    // both with one value.
    enum SetLayout { kSampledLayout, kInputLayout, kComputeLayout, kGroupLayout, kSetLayoutCount };

    Image MakeImage()
    {
        Image image;
        VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = kFormat;
        info.extent = {m_size.width, m_size.height, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Every use the forms make of an image is asked for at once, so all forms run on the same
        // images and none gains from a more favourable kind of image.
        info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                     VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        Check(vkCreateImage(m_device, &info, nullptr, &image.image), "vkCreateImage");
        VkMemoryRequirements requirements;
        vkGetImageMemoryRequirements(m_device, image.image, &requirements);
        VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        allocate.allocationSize = requirements.size;
        // The type must be one the image allows by its memoryTypeBits and also lie in device-local
        // memory.
        allocate.memoryTypeIndex =
            m_backend.FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        Check(vkAllocateMemory(m_device, &allocate, nullptr, &image.memory), "vkAllocateMemory");
        // Memory has to be bound before a view of the image can be made.
        Check(vkBindImageMemory(m_device, image.image, image.memory, 0), "vkBindImageMemory");
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = image.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = kFormat;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        Check(vkCreateImageView(m_device, &view, nullptr, &image.view), "vkCreateImageView");
        return image;
    }

    void MakeLayouts()
    {
        // The bindings are read during the create call, so the vector passed in may end with the
        // lambda.
        const auto layout = [this](std::vector<VkDescriptorSetLayoutBinding> bindings) {
            VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
            info.bindingCount = static_cast<uint32_t>(bindings.size());
            info.pBindings = bindings.data();
            VkDescriptorSetLayout result = VK_NULL_HANDLE;
            Check(vkCreateDescriptorSetLayout(m_device, &info, nullptr, &result), "vkCreateDescriptorSetLayout");
            return result;
        };
        // Shader register tN becomes binding kT0 + N and uN becomes kU0 + N. This keeps t0 and u0
        // apart in one set, and u1 of the workgroup shader is found at kU0 + 1.
        constexpr uint32_t kT0 = Graphics::kBindingShiftTextures;
        constexpr uint32_t kU0 = Graphics::kBindingShiftUnordered;
        // Four shapes of set: a sampled image for the draws, an input attachment for the
        // subpasses, a sampled and a storage image for the dispatches, and two storage images for
        // the workgroup. Type and stage must agree with the shader variant that uses them.
        m_setLayouts[kSampledLayout] =
            layout({{kT0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}});
        m_setLayouts[kInputLayout] =
            layout({{kT0, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}});
        m_setLayouts[kComputeLayout] =
            layout({{kT0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                    {kU0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}});
        m_setLayouts[kGroupLayout] =
            layout({{kU0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                    {kU0 + 1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}});
        // One pipeline layout per set layout at the same index, each with a single set and no push
        // constants.
        for (uint32_t i = 0; i < kSetLayoutCount; ++i) {
            VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
            info.setLayoutCount = 1;
            info.pSetLayouts = &m_setLayouts[i];
            Check(vkCreatePipelineLayout(m_device, &info, nullptr, &m_pipelineLayouts[i]), "vkCreatePipelineLayout");
        }
    }

    // A colour attachment in GENERAL, its previous content not kept.
    static VkAttachmentDescription Attachment()
    {
        VkAttachmentDescription attachment{};
        attachment.format = kFormat;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        // The full-screen triangle overwrites each pixel, so loading the old content would be
        // wasted work that would show in the timing.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // With the same layout at both ends the render pass makes no transition, which would
        // otherwise be counted as part of the dependency.
        attachment.initialLayout = VK_IMAGE_LAYOUT_GENERAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_GENERAL;
        return attachment;
    }

    // One colour attachment; the dependencies on what came before and what comes after are the render pass's own.
    VkRenderPass MakeStepPass()
    {
        const VkAttachmentDescription attachment = Attachment();
        const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_GENERAL};
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &colour;
        // The two stages between which consecutive steps depend on each other: colour output of
        // one, fragment shading of the next.
        constexpr VkPipelineStageFlags kOutput = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        constexpr VkPipelineStageFlags kShader = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
        // With step 0 writing image 1 and step 1 reading it, the second entry of step 0's pass
        // makes the colour writes visible to the fragment shader of step 1. The first entry holds
        // back this pass's writes until earlier colour output and fragment reads are done. It
        // needs no source access, because the pass before has already made its writes available
        // through its own second entry.
        const VkSubpassDependency dependencies[2] = {
            {VK_SUBPASS_EXTERNAL, 0, kOutput | kShader, kOutput, 0, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, 0},
            {0, VK_SUBPASS_EXTERNAL, kOutput, kShader, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
             0},
        };
        VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
        info.attachmentCount = 1;
        info.pAttachments = &attachment;
        info.subpassCount = 1;
        info.pSubpasses = &subpass;
        info.dependencyCount = 2;
        info.pDependencies = dependencies;
        VkRenderPass pass = VK_NULL_HANDLE;
        Check(vkCreateRenderPass(m_device, &info, nullptr, &pass), "vkCreateRenderPass");
        return pass;
    }

    // Attachments: the source, then one per step; subpass i reads attachment i as an input and writes i + 1, and
    // depends on subpass i - 1 by region.
    VkRenderPass MakeChainPass(uint32_t steps)
    {
        // A chain of 9 has 10 attachments: the source and nine results.
        std::vector<VkAttachmentDescription> attachments(steps + 1, Attachment());
        // Subpass 0 reads the source, so its content must be loaded. With the default of
        // Attachment it could be lost.
        attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        // Sized in full before the loop because the subpass descriptions keep pointers to their
        // elements. Growing the vectors by push_back could move the elements and leave those
        // pointers dangling.
        std::vector<VkAttachmentReference> inputs(steps);
        std::vector<VkAttachmentReference> colours(steps);
        std::vector<VkSubpassDescription> subpasses(steps);
        std::vector<VkSubpassDependency> dependencies;
        for (uint32_t i = 0; i < steps; ++i) {
            inputs[i] = {i, VK_IMAGE_LAYOUT_GENERAL};
            colours[i] = {i + 1, VK_IMAGE_LAYOUT_GENERAL};
            subpasses[i].pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
            subpasses[i].inputAttachmentCount = 1;
            subpasses[i].pInputAttachments = &inputs[i];
            subpasses[i].colorAttachmentCount = 1;
            subpasses[i].pColorAttachments = &colours[i];
            // The first subpass has no predecessor, so a chain of 1 has no dependency and a chain
            // of 9 has eight.
            if (i > 0) {
                // By region is enough because SubpassLoad reads the same pixel that is being
                // written. A shader that read neighbouring pixels could not use this form.
                dependencies.push_back({i - 1, i, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                        VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                        VK_ACCESS_INPUT_ATTACHMENT_READ_BIT, VK_DEPENDENCY_BY_REGION_BIT});
            }
        }
        VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
        info.attachmentCount = steps + 1;
        info.pAttachments = attachments.data();
        info.subpassCount = steps;
        info.pSubpasses = subpasses.data();
        info.dependencyCount = static_cast<uint32_t>(dependencies.size());
        info.pDependencies = dependencies.data();
        VkRenderPass pass = VK_NULL_HANDLE;
        Check(vkCreateRenderPass(m_device, &info, nullptr, &pass), "vkCreateRenderPass");
        return pass;
    }

    // The views must come in the order of the render pass's attachments. The framebuffer is also
    // entered in m_framebuffers, which owns it, so callers may store the returned handle but not
    // destroy it.
    VkFramebuffer MakeFramebuffer(VkRenderPass pass, const std::vector<VkImageView>& views)
    {
        VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        info.renderPass = pass;
        info.attachmentCount = static_cast<uint32_t>(views.size());
        info.pAttachments = views.data();
        info.width = m_size.width;
        info.height = m_size.height;
        info.layers = 1;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        Check(vkCreateFramebuffer(m_device, &info, nullptr, &framebuffer), "vkCreateFramebuffer");
        m_framebuffers.push_back(framebuffer);
        return framebuffer;
    }

    // A full-screen draw for dynamic rendering (no pass given) or for a subpass of a render pass.
    VkPipeline MakeDraw(VkPipelineLayout layout, const char* define, VkRenderPass pass, uint32_t subpass)
    {
        // The define affects the pixel shader only; the vertex shader is the same in all variants.
        const VkShaderModule vertex = Module(m_device, "VShader", Graphics::kStageVertex, nullptr);
        const VkShaderModule pixel = Module(m_device, "PShader", Graphics::kStagePixel, define);
        VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                     {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
        stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        stages[0].module = vertex;
        // The entry point is named main here although the source function is VShader, so the
        // compiled module must export it under that name. The same holds for the pixel and compute
        // shaders.
        stages[0].pName = "main";
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = pixel;
        stages[1].pName = "main";
        // Left empty, since the corners come from the vertex id and no vertex buffer is bound.
        VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
        VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
        // Only the counts are fixed here. The rectangles are dynamic state, so DrawFullScreen has
        // to set both before it draws.
        viewport.viewportCount = 1;
        viewport.scissorCount = 1;
        VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.lineWidth = 1.0f;
        VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        VkPipelineColorBlendAttachmentState blend{};
        // Writes all four channels. Blending stays off through the zero initialisation, so the
        // target isn't read by the fixed-function stage.
        blend.colorWriteMask = 0xF;
        VkPipelineColorBlendStateCreateInfo blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
        blending.attachmentCount = 1;
        blending.pAttachments = &blend;
        const VkDynamicState dynamicStates[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
        VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
        dynamic.dynamicStateCount = 2;
        dynamic.pDynamicStates = dynamicStates;
        // Without a render pass the pipeline must learn the target's format some other way. With
        // one, the format comes from the pass, and this structure is left out of the chain.
        VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachmentFormats = &kFormat;
        VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
        info.pNext = pass == VK_NULL_HANDLE ? &rendering : nullptr;
        info.stageCount = 2;
        info.pStages = stages;
        info.pVertexInputState = &input;
        info.pInputAssemblyState = &assembly;
        info.pViewportState = &viewport;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &multisample;
        info.pColorBlendState = &blending;
        info.pDynamicState = &dynamic;
        info.layout = layout;
        info.renderPass = pass;
        info.subpass = subpass;
        VkPipeline pipeline = VK_NULL_HANDLE;
        Check(vkCreateGraphicsPipelines(m_device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
              "vkCreateGraphicsPipelines");
        // A built pipeline no longer needs its shader modules.
        vkDestroyShaderModule(m_device, vertex, nullptr);
        vkDestroyShaderModule(m_device, pixel, nullptr);
        return pipeline;
    }

    // The step count reaches the shader as STEPS, which only the WORKGROUP variant reads. The
    // plain dispatch shader does one step per dispatch whatever is passed.
    VkPipeline MakeCompute(VkPipelineLayout layout, const char* define, uint32_t steps)
    {
        const VkShaderModule module = Module(m_device, "CShader", Graphics::kStageCompute, define, steps);
        VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        info.stage = VkPipelineShaderStageCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = module;
        info.stage.pName = "main";
        info.layout = layout;
        VkPipeline pipeline = VK_NULL_HANDLE;
        Check(vkCreateComputePipelines(m_device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
              "vkCreateComputePipelines");
        vkDestroyShaderModule(m_device, module, nullptr);
        return pipeline;
    }

    void MakePipelines()
    {
        // The render passes come first because both the pipelines and the framebuffers below are
        // made against them.
        m_stepPass = MakeStepPass();
        m_chainPasses[0] = MakeChainPass(kShortChain);
        m_chainPasses[1] = MakeChainPass(kLongChain);
        m_pipelines[kDraw] = MakeDraw(m_pipelineLayouts[kSampledLayout], nullptr, VK_NULL_HANDLE, 0);
        m_pipelines[kDrawInPass] = MakeDraw(m_pipelineLayouts[kSampledLayout], nullptr, m_stepPass, 0);
        // A pipeline is made for one subpass: one per subpass of the long chain.
        for (uint32_t i = 0; i < kLongChain; ++i) {
            m_subpassPipelines.push_back(MakeDraw(m_pipelineLayouts[kInputLayout], "SUBPASS", m_chainPasses[1], i));
        }
        // The short chain has a render pass of its own and so needs its own pipeline.
        m_pipelines[kDrawInSubpass0] = MakeDraw(m_pipelineLayouts[kInputLayout], "SUBPASS", m_chainPasses[0], 0);
        m_pipelines[kDispatch] = MakeCompute(m_pipelineLayouts[kComputeLayout], nullptr, 1);
        // The loop length is compiled in, so each chain length has its own pipeline.
        m_pipelines[kGroup1] = MakeCompute(m_pipelineLayouts[kGroupLayout], "WORKGROUP", kShortChain);
        m_pipelines[kGroup9] = MakeCompute(m_pipelineLayouts[kGroupLayout], "WORKGROUP", kLongChain);
        // The short chain's two attachments are the source and the result of step 0.
        m_chainFramebuffers[0] = MakeFramebuffer(m_chainPasses[0], {m_images[0].view, m_images[1].view});
        std::vector<VkImageView> views;
        for (const Image& image : m_images) {
            views.push_back(image.view);
        }
        // All ten images in order, so attachment i of the long chain is image i.
        m_chainFramebuffers[1] = MakeFramebuffer(m_chainPasses[1], views);
        // Framebuffer i draws into image i, so step i of the pass chain takes number i + 1.
        for (const Image& image : m_images) {
            m_stepFramebuffers.push_back(MakeFramebuffer(m_stepPass, {image.view}));
        }
    }

    void MakeSets()
    {
        // The pool is sized generously. With a count of 10 it holds 40 sets, while 9 x 3 + 1 = 28
        // are allocated. They use 18 sampled images of 40, 9 input attachments of 20 and 11
        // storage images of 40. A new kind of set has to fit within these limits or the allocation
        // may fail and abort.
        const uint32_t count = kLongChain + 1;
        const VkDescriptorPoolSize sizes[3] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 4 * count},
                                               {VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, 2 * count},
                                               {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 4 * count}};
        VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        info.maxSets = 4 * count;
        info.poolSizeCount = 3;
        info.pPoolSizes = sizes;
        Check(vkCreateDescriptorPool(m_device, &info, nullptr, &m_descriptorPool), "vkCreateDescriptorPool");
        // The layout given here must be the one whose pipeline layout is later used to bind the
        // set.
        const auto allocate = [this](SetLayout layout) {
            VkDescriptorSetAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
            allocateInfo.descriptorPool = m_descriptorPool;
            allocateInfo.descriptorSetCount = 1;
            allocateInfo.pSetLayouts = &m_setLayouts[layout];
            VkDescriptorSet set = VK_NULL_HANDLE;
            Check(vkAllocateDescriptorSets(m_device, &allocateInfo, &set), "vkAllocateDescriptorSets");
            return set;
        };
        // The layout written into the descriptor has to match the one the image is in when it is
        // read, which is GENERAL throughout. All writes happen in the constructor, before a
        // command buffer uses the sets.
        const auto write = [this](VkDescriptorSet set, uint32_t binding, VkDescriptorType type, VkImageView view) {
            VkDescriptorImageInfo image{VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_GENERAL};
            VkWriteDescriptorSet descriptor{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            descriptor.dstSet = set;
            descriptor.dstBinding = binding;
            descriptor.descriptorCount = 1;
            descriptor.descriptorType = type;
            descriptor.pImageInfo = &image;
            vkUpdateDescriptorSets(m_device, 1, &descriptor, 0, nullptr);
        };
        constexpr uint32_t kT0 = Graphics::kBindingShiftTextures;
        constexpr uint32_t kU0 = Graphics::kBindingShiftUnordered;
        // Step i reads image i and writes image i + 1.
        for (uint32_t i = 0; i < kLongChain; ++i) {
            // The three kinds of set are filled side by side so that index i means step i in each
            // list.
            m_readSets.push_back(allocate(kSampledLayout));
            write(m_readSets.back(), kT0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, m_images[i].view);
            m_inputSets.push_back(allocate(kInputLayout));
            write(m_inputSets.back(), kT0, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, m_images[i].view);
            m_computeSets.push_back(allocate(kComputeLayout));
            write(m_computeSets.back(), kT0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, m_images[i].view);
            // Only the compute set names the output too; the drawing forms get theirs from the
            // framebuffer or the rendering attachment.
            write(m_computeSets.back(), kU0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, m_images[i + 1].view);
        }
        m_groupSet = allocate(kGroupLayout);
        // The workgroup goes back and forth between two images instead of walking along the chain:
        // even steps read image 1 and write image 2, odd steps the reverse. One set therefore
        // serves both chain lengths.
        write(m_groupSet, kU0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, m_images[1].view);
        write(m_groupSet, kU0 + 1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, m_images[2].view);
    }

    // Resetting the pool takes back the one command buffer allocated from it. The GPU must have
    // finished with that buffer, which SubmitAndWait ensures before it returns.
    void Begin()
    {
        vkResetCommandPool(m_device, m_pool, 0);
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(m_list, &begin);
    }

    // Ends the list, submits it and blocks until the GPU is done, without a time limit. The fence
    // is reset at the end because the next submission needs it unsignalled.
    void SubmitAndWait()
    {
        vkEndCommandBuffer(m_list);
        VkCommandBufferSubmitInfo command{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
        command.commandBuffer = m_list;
        VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
        submit.commandBufferInfoCount = 1;
        submit.pCommandBufferInfos = &command;
        Check(m_backend.Submit(submit, m_fence), "Submit");
        vkWaitForFences(m_device, 1, &m_fence, VK_TRUE, UINT64_MAX);
        vkResetFences(m_device, 1, &m_fence);
    }

    // A global memory barrier: it names no image, since none changes its layout. Writes are
    // included on the receiving side, so a step that overwrites earlier results is ordered as
    // well. It is recorded between passes, outside dynamic rendering.
    void Barrier(VkPipelineStageFlags2 from, VkPipelineStageFlags2 to)
    {
        VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
        barrier.srcStageMask = from;
        barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.dstStageMask = to;
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.memoryBarrierCount = 1;
        dependency.pMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(m_list, &dependency);
    }

    // Draws image read into image write as one dynamic rendering pass. It places no barrier, so
    // ordering is up to the caller: RecordBarrierChain adds one and RecordIndependent does not.
    // The indices must differ, and read must stay below kLongChain because there is no read set
    // for the last image.
    void DynamicPass(uint32_t read, uint32_t write)
    {
        VkRenderingAttachmentInfo colour{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        colour.imageView = m_images[write].view;
        colour.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        colour.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
        info.renderArea = VkRect2D{{0, 0}, {m_size.width, m_size.height}};
        info.layerCount = 1;
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &colour;
        vkCmdBeginRendering(m_list, &info);
        DrawFullScreen(m_pipelines[kDraw], kSampledLayout, m_readSets[read]);
        vkCmdEndRendering(m_list);
    }

    // The full-screen triangle with the pipeline, reading through the set.
    void DrawFullScreen(VkPipeline pipeline, SetLayout layout, VkDescriptorSet set)
    {
        // Everything the draw depends on is bound again for each step. The raw drawing forms thus
        // carry the same cost per draw and differ only in how the steps are parted.
        vkCmdBindPipeline(m_list, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(m_list, VK_PIPELINE_BIND_POINT_GRAPHICS, m_pipelineLayouts[layout], 0, 1, &set, 0,
                                nullptr);
        const VkViewport viewport{0.0f, 0.0f, static_cast<float>(m_size.width), static_cast<float>(m_size.height),
                                  0.0f, 1.0f};
        const VkRect2D scissor{{0, 0}, {m_size.width, m_size.height}};
        // The pipelines declare viewport and scissor as dynamic, so their values have to be in the
        // command buffer before the draw.
        vkCmdSetViewport(m_list, 0, 1, &viewport);
        vkCmdSetScissor(m_list, 0, 1, &scissor);
        // Three vertices of a triangle list, turned into one triangle larger than the target, so
        // no diagonal edge crosses the picture.
        vkCmdDraw(m_list, 3, 1, 0, 0);
    }

    // Step i reads what step i - 1 has just written. A chain of 9 has eight barriers and a chain
    // of 1 has none, so the difference of the two holds eight passes and eight barriers.
    void RecordBarrierChain(uint32_t steps)
    {
        for (uint32_t i = 0; i < steps; ++i) {
            if (i > 0) {
                // The fragment shader stage covers the read of the step before, the colour output
                // stage the write of this one.
                Barrier(VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                        VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT);
            }
            DynamicPass(i, i + 1);
        }
    }

    // Each pass reads the source and writes an image of its own, 1 to 9, so within the chain no
    // pass has to wait for another and no barrier is needed.
    void RecordIndependent(uint32_t steps)
    {
        for (uint32_t i = 0; i < steps; ++i) {
            DynamicPass(0, i + 1);
        }
    }

    // No barrier is recorded between the passes: the external dependencies built in MakeStepPass
    // order them. Adding one here would count the dependency twice.
    void RecordPassChain(uint32_t steps)
    {
        for (uint32_t i = 0; i < steps; ++i) {
            VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
            begin.renderPass = m_stepPass;
            // Step i reads image i through its set and writes image i + 1 through this
            // framebuffer.
            begin.framebuffer = m_stepFramebuffers[i + 1];
            begin.renderArea = VkRect2D{{0, 0}, {m_size.width, m_size.height}};
            vkCmdBeginRenderPass(m_list, &begin, VK_SUBPASS_CONTENTS_INLINE);
            DrawFullScreen(m_pipelines[kDrawInPass], kSampledLayout, m_readSets[i]);
            vkCmdEndRenderPass(m_list);
        }
    }

    // The whole chain is one render pass instance. The number of subpasses is fixed in the pass,
    // so steps must be kShortChain or kLongChain; the render pass, framebuffer and pipelines are
    // chosen together to match.
    void RecordSubpassChain(uint32_t steps)
    {
        const bool longChain = steps == kLongChain;
        VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        begin.renderPass = m_chainPasses[longChain ? 1 : 0];
        begin.framebuffer = m_chainFramebuffers[longChain ? 1 : 0];
        begin.renderArea = VkRect2D{{0, 0}, {m_size.width, m_size.height}};
        vkCmdBeginRenderPass(m_list, &begin, VK_SUBPASS_CONTENTS_INLINE);
        for (uint32_t i = 0; i < steps; ++i) {
            if (i > 0) {
                // Advances between draws, not after the last one, because the pass must end in its
                // final subpass.
                vkCmdNextSubpass(m_list, VK_SUBPASS_CONTENTS_INLINE);
            }
            // A pipeline is valid only for the subpass it was made for, hence one per step in the
            // long chain.
            DrawFullScreen(longChain ? m_subpassPipelines[i] : m_pipelines[kDrawInSubpass0], kInputLayout,
                           m_inputSets[i]);
        }
        vkCmdEndRenderPass(m_list);
    }

    // The pipeline is bound once for the chain, and the set changes per step to move along the
    // images.
    void RecordDispatchChain(uint32_t steps)
    {
        vkCmdBindPipeline(m_list, VK_PIPELINE_BIND_POINT_COMPUTE, m_pipelines[kDispatch]);
        for (uint32_t i = 0; i < steps; ++i) {
            if (i > 0) {
                Barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
            }
            vkCmdBindDescriptorSets(m_list, VK_PIPELINE_BIND_POINT_COMPUTE, m_pipelineLayouts[kComputeLayout], 0, 1,
                                    &m_computeSets[i], 0, nullptr);
            // Rounded up so that a partial group still covers the edge: 40 x 22 gives 5 x 3
            // groups, which is 40 x 24 threads. The shader's bounds test drops the two extra rows.
            // 1280 x 720 divides evenly into 160 x 90.
            vkCmdDispatch(m_list, (m_size.width + 7) / 8, (m_size.height + 7) / 8, 1);
        }
    }

    // The steps run inside the shader, so only the pipeline depends on their number. The dispatch
    // is a single group at each size, and its 256 threads loop over the picture; a larger size
    // means more work per thread, not more groups.
    void RecordWorkgroup(uint32_t steps)
    {
        vkCmdBindPipeline(m_list, VK_PIPELINE_BIND_POINT_COMPUTE,
                          m_pipelines[steps == kLongChain ? kGroup9 : kGroup1]);
        vkCmdBindDescriptorSets(m_list, VK_PIPELINE_BIND_POINT_COMPUTE, m_pipelineLayouts[kGroupLayout], 0, 1,
                                &m_groupSet, 0, nullptr);
        vkCmdDispatch(m_list, 1, 1, 1);
    }

    // Borrowed, and must outlive this object, whose destructor still uses the device taken from
    // it.
    Graphics::CVkGraphics& m_backend;
    VkDevice m_device;
    Size m_size;
    // Image i is the input of step i and the output of step i - 1.
    std::vector<Image> m_images;
    std::array<VkDescriptorSetLayout, kSetLayoutCount> m_setLayouts{};
    std::array<VkPipelineLayout, kSetLayoutCount> m_pipelineLayouts{};
    std::array<VkPipeline, kPipelineCount> m_pipelines{};
    std::vector<VkPipeline> m_subpassPipelines;
    VkRenderPass m_stepPass = VK_NULL_HANDLE;
    // Index 0 is the short chain and index 1 the long one, here and in m_chainFramebuffers.
    VkRenderPass m_chainPasses[2] = {};
    VkFramebuffer m_chainFramebuffers[2] = {};
    std::vector<VkFramebuffer> m_stepFramebuffers;
    // The owning list of all framebuffers; m_chainFramebuffers and m_stepFramebuffers repeat
    // handles from it.
    std::vector<VkFramebuffer> m_framebuffers;
    VkDescriptorPool m_descriptorPool = VK_NULL_HANDLE;
    std::vector<VkDescriptorSet> m_readSets;
    std::vector<VkDescriptorSet> m_inputSets;
    std::vector<VkDescriptorSet> m_computeSets;
    VkDescriptorSet m_groupSet = VK_NULL_HANDLE;
    VkCommandPool m_pool = VK_NULL_HANDLE;
    // Allocated from m_pool and recorded afresh for each run.
    VkCommandBuffer m_list = VK_NULL_HANDLE;
    // Unsignalled whenever no submission is running.
    VkFence m_fence = VK_NULL_HANDLE;
};

// The game's own form: render textures begun and ended in turn inside a frame, each drawing the screen-copy
// material from the one before. The targets are the GPU world's spare ones (a target made after the descriptor heaps
// exist has no slot of its own), remade at the size measured.
class CGameChain {
public:
    // The list is a copy of the pointers; the render textures themselves stay with the world. A
    // chain of n steps uses n + 1 of them, so the world must hold at least kLongChain + 1 spare
    // targets.
    explicit CGameChain(CGpuWorld& world, Size size) : m_world(world), m_targets(world.m_spareTargets.m_targets)
    {
        Remake(0, size);
        m_copy = CGpuWorld::Material("deferred_quad");
        // One frame that does nothing but clear target 0, so the first step of each chain has a
        // defined picture to read.
        m_world.RenderFrame([&] {
            m_targets[0]->BeginRender(Graphics::kClearColour, 0, nullptr);
            m_targets[0]->EndRender();
        });
    }

    // Waits for the GPU before the targets are remade, since the last frame may still be using
    // them. They are left fitted to the window with no size of their own, so the next chain must
    // call Remake with its own size, as the constructor does.
    ~CGameChain()
    {
        m_world.Backend().WaitForGpu();
        Remake(1, Size{0, 0});
    }

    // Two copies would remake and draw into the same shared targets.
    CGameChain(const CGameChain&) = delete;
    CGameChain& operator=(const CGameChain&) = delete;

    // Unlike the raw forms, the time includes recording and the whole of RenderFrame. What a frame
    // costs whatever its chain length drops out of the long and short difference, but the
    // recording of each pass stays in it.
    double Run(uint32_t steps)
    {
        const auto start = Clock::now();
        m_world.RenderFrame([&] {
            for (uint32_t i = 0; i < steps; ++i) {
                // The step reads the first colour target of the texture written just before, which
                // gives the same dependency as in the raw chains.
                m_copy->SetTexture(0, m_targets[i]->Target(0));
                // No clear is asked for, unlike in the constructor, because the draw covers the
                // target.
                m_targets[i + 1]->BeginRender(0, 0, nullptr);
                m_copy->Apply();
                // Three vertices of a strip make a single triangle, the same count as in the raw
                // draws.
                m_world.Backend().DrawProcedural(Graphics::kTopologyTriangleStrip, 3, 1);
                m_targets[i + 1]->EndRender();
            }
        });
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    // Gives all spare targets the same size and fit flag. The fields are set before Recreate,
    // which takes no arguments and so must work from them.
    void Remake(uint8_t fitToWindow, Size size)
    {
        m_world.RenderFrame([&] {
            for (Graphics::CVkRenderTexture* pTarget : m_targets) {
                pTarget->m_fitToWindow = fitToWindow;
                pTarget->m_width = size.width;
                pTarget->m_height = size.height;
                pTarget->Recreate();
            }
        });
    }

    CGpuWorld& m_world;
    std::vector<Graphics::CVkRenderTexture*> m_targets;
    // Not deleted here; it comes from CGpuWorld::Material and this class only uses it.
    Graphics::CMaterial* m_copy = nullptr;
};

// Times a long and a short chain in each iteration and reports the cost of one more dependent
// pass. It skips with an error when the world isn't ready or the form makes no sense at the size.
void BM_DependentPass(benchmark::State& state)
{
    CGpuWorld& world = CGpuWorld::Get();
    if (!world.Ready()) {
        state.SkipWithError("no Vulkan device or no baked package");
        return;
    }
    world.MakeCurrent();
    const auto form = static_cast<Form>(state.range(0));
    // The indices come from FormsAndSizes, which stays within both tables.
    const Size size = kSizes[state.range(1)];
    state.SetLabel(std::string(kFormNames[form]) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
    // One workgroup runs on one thread: no form for a window-sized step.
    if (form == kWorkgroup && size.width * size.height > 64 * 64) {
        state.SkipWithError("one workgroup is no form for a window-sized step");
        return;
    }
    std::vector<double> longTimes;
    std::vector<double> differences;
    {
        CGameChain* pGame = nullptr;
        CRawChains* pRaw = nullptr;
        // Exactly one of the two pointers is set, and the lambda below picks the chain by testing
        // pGame.
        if (form == kGame) {
            pGame = new CGameChain(world, size);
        } else {
            pRaw = new CRawChains(world.Backend(), size);
        }
        auto run = [&](uint32_t steps) { return pGame != nullptr ? pGame->Run(steps) : pRaw->Run(form, steps); };
        // One untimed run of each length first, so that costs paid on first use don't land in the
        // samples.
        run(kLongChain);
        run(kShortChain);
        for (auto _ : state) {
            // The two lengths alternate within an iteration, so a slow change in the machine's
            // speed affects both and largely cancels in the difference.
            const double longTime = run(kLongChain);
            const double shortTime = run(kShortChain);
            // The benchmark uses manual time, so its own time column shows the long chain alone,
            // without the short run beside it.
            state.SetIterationTime(longTime);
            longTimes.push_back(longTime);
            // Submission, waiting and the first pass are in both times and cancel. For example,
            // 1.0 ms against 0.2 ms leaves 0.8 ms over 8 passes, or 0.1 ms each. Noise can make a
            // single difference negative, which the median tolerates.
            differences.push_back((longTime - shortTime) / static_cast<double>(kLongChain - kShortChain));
        }
        // Deleting the null one of the two does nothing. The chain goes before the counters are
        // worked out, which need only the samples.
        delete pGame;
        delete pRaw;
    }
    // The samples are in seconds, so the factors give microseconds per pass and milliseconds per
    // chain.
    state.counters["per_pass_us"] = Median(differences) * 1e6;
    state.counters["chain_ms"] = Median(longTimes) * 1e3;
    state.counters["load_average"] = LoadAverage();
}

// Registers all 7 x 3 = 21 combinations, including the one the benchmark skips. The argument
// order, form and then size, must match state.range(0) and state.range(1).
void FormsAndSizes(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgNames({"form", "size"});
    for (int form = 0; form < kFormCount; ++form) {
        for (int size = 0; size < static_cast<int>(std::size(kSizes)); ++size) {
            pBenchmark->Args({form, size});
        }
    }
}
// A fixed, modest number of frames for the game's form: lavapipe's queue thread has been seen to crash after several
// hundred back-to-back off-screen frames.
BENCHMARK(BM_DependentPass)->Apply(FormsAndSizes)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
