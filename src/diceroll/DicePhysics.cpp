/*
 * Runs one Bullet world holding a static table and box-shaped dice, hidden behind an opaque struct
 * so callers see only plain pose and vector types. Adding a die and relaunching one share the same
 * launch code, which replaces the die's whole motion. Stepping moves the dice together, and a
 * die's motion is read back by the index it got when added; clearing the dice makes those indices
 * void.
 */
#include "diceroll/DicePhysics.h"

#include <btBulletDynamicsCommon.h>

#include <cassert>
#include <vector>

namespace quorvana::diceroll {
namespace {

constexpr float kGravity = 40.0f;  // units/s²: a die is two units across, so this reads as a small die
constexpr float kDieMass = 1.0f;

btVector3 bt(V3 v) { return {v.x, v.y, v.z}; }
V3 ours(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

btTransform transformOf(const Pose& pose) {
  const Quat& q = pose.rotation;
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(pose.position));
}

}  // namespace

struct DicePhysics::Bodies {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape dieShape;
  std::vector<std::unique_ptr<btBoxShape>> tableShapes;
  std::vector<std::unique_ptr<btRigidBody>> table;
  std::vector<std::unique_ptr<btDefaultMotionState>> tableStates;
  std::vector<std::unique_ptr<btRigidBody>> dice;
  std::vector<std::unique_ptr<btDefaultMotionState>> diceStates;

  explicit Bodies(const DiceTableSpec& spec) : dieShape(btVector3(spec.dieHalf, spec.dieHalf, spec.dieHalf)) {
    world.setGravity(btVector3(0, -kGravity, 0));
    const float w = spec.halfWidth, d = spec.halfDepth, t = spec.rimThickness, h = spec.rimHeight;
    // The top, one unit thick under y = 0, then the four rim walls around it.
    addStatic({w + t, 1.0f, d + t}, {0, -1.0f, 0}, 0.5f);
    // Box sizes are half extents: this wall spans x from -w - t to -w and y from 0 to h, so its
    // inner face sits exactly at the table's half width. The side walls run the extra t in depth
    // and fill the corners, which is why the end walls need only w.
    addStatic({t / 2, h / 2, d + t}, {-w - t / 2, h / 2, 0}, 0.2f);
    addStatic({t / 2, h / 2, d + t}, {w + t / 2, h / 2, 0}, 0.2f);
    addStatic({w, h / 2, t / 2}, {0, h / 2, -d - t / 2}, 0.2f);
    addStatic({w, h / 2, t / 2}, {0, h / 2, d + t / 2}, 0.2f);
    // A lid far above keeps a hard bounce from leaving the scene altogether.
    addStatic({w + t, 1.0f, d + t}, {0, 40.0f, 0}, 0.0f);
  }

  // The world keeps raw pointers to the bodies, and the body vectors, declared after it, are
  // destroyed first; so every body must leave the world here.
  ~Bodies() {
    for (auto& body : dice) world.removeRigidBody(body.get());
    for (auto& body : table) world.removeRigidBody(body.get());
  }

  void addStatic(V3 half, V3 centre, float friction) {
    tableShapes.push_back(std::make_unique<btBoxShape>(bt(half)));
    tableStates.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), bt(centre))));
    // Mass 0 makes the body static in Bullet, so gravity and hits from dice never move it.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, tableStates.back().get(), tableShapes.back().get());
    info.m_friction = friction;
    info.m_restitution = 0.4f;
    table.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(table.back().get());
  }

  // Replaces everything left from an earlier roll: pose, both velocities and pending forces. The
  // forced activation matters for a die that has come to rest, because Bullet does not move a
  // sleeping body.
  void launch(btRigidBody& body, const DieLaunch& launch) {
    body.setWorldTransform(transformOf(launch.pose));
    body.getMotionState()->setWorldTransform(body.getWorldTransform());
    body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setLinearVelocity(bt(launch.velocity));
    body.setAngularVelocity(bt(launch.angularVelocity));
    body.clearForces();
    body.activate(true);
  }
};

DicePhysics::DicePhysics(const DiceTableSpec& table) : bodies_(std::make_unique<Bodies>(table)) {}

// Defaulted here, where Bodies is complete, as unique_ptr needs for deletion. A moved-from object
// holds no world and may only be destroyed or assigned to.
DicePhysics::~DicePhysics() = default;
DicePhysics::DicePhysics(DicePhysics&&) noexcept = default;
DicePhysics& DicePhysics::operator=(DicePhysics&&) noexcept = default;

int DicePhysics::addDie(const DieLaunch& launch) {
  auto& b = *bodies_;
  btVector3 inertia;
  b.dieShape.calculateLocalInertia(kDieMass, inertia);
  // The body keeps a raw pointer to this state; being held by unique_ptr, it stays at its address
  // when the vector grows.
  b.diceStates.push_back(std::make_unique<btDefaultMotionState>(transformOf(launch.pose)));
  btRigidBody::btRigidBodyConstructionInfo info(kDieMass, b.diceStates.back().get(), &b.dieShape, inertia);
  // Bullet by default multiplies the values of both bodies: a die on the table top gets friction
  // 0.5 × 0.5 = 0.25 and restitution 0.35 × 0.4 = 0.14.
  info.m_friction = 0.5f;
  info.m_restitution = 0.35f;
  info.m_linearDamping = 0.1f;
  info.m_angularDamping = 0.15f;
  b.dice.push_back(std::make_unique<btRigidBody>(info));
  btRigidBody& body = *b.dice.back();
  b.world.addRigidBody(&body);
  b.launch(body, launch);
  return static_cast<int>(b.dice.size()) - 1;
}

void DicePhysics::relaunch(int index, const DieLaunch& launch) {
  assert(index >= 0 && index < dieCount() && "relaunch of a die that was never added");
  bodies_->launch(*bodies_->dice[static_cast<std::size_t>(index)], launch);
}

void DicePhysics::clearDice() {
  auto& b = *bodies_;
  // Bodies leave the world before they are freed; the next die added gets index 0 again.
  for (auto& body : b.dice) b.world.removeRigidBody(body.get());
  b.dice.clear();
  b.diceStates.clear();
}

int DicePhysics::dieCount() const { return static_cast<int>(bodies_->dice.size()); }

// maxSubSteps 0: exactly one step of the given length, never an interpolated remainder.
void DicePhysics::step() { bodies_->world.stepSimulation(kStep, 0, kStep); }

DieMotion DicePhysics::motion(int index) const {
  assert(index >= 0 && index < dieCount() && "motion of a die that was never added");
  const btRigidBody& body = *bodies_->dice[static_cast<std::size_t>(index)];
  const btTransform& t = body.getWorldTransform();
  const btQuaternion q = t.getRotation();
  // Quat takes w first, while Bullet's constructor takes it last.
  return {Pose{ours(t.getOrigin()), Quat{q.w(), q.x(), q.y(), q.z()}}, ours(body.getLinearVelocity()),
          ours(body.getAngularVelocity())};
}

}  // namespace quorvana::diceroll
